// Typed reading of records from a parsed Document.
//
// A record is declared once, as its keys in declaration order with the member each fills:
//
//   template <> struct Record<tarvel::Level> {
//     static constexpr std::string_view name = "Level";
//     static constexpr auto fields = std::tuple{req("price", &Level::price), req("size", &Level::size)};
//   };
//
// Optional keys (`opt`) keep the value the member was initialised with. A record reads from an
// object (unknown keys skipped) or from an array of its values in declaration order. Words read
// from a `Words<E>` table. Anything else gets a `Codec<T>` specialisation.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "impact/json/document.hpp"
#include "tarvel/expected.hpp"

namespace impact::json {

// Reading state: the document, the reading mode and the first error.
class Reader {
 public:
  // `from_text`: the document is the text the caller wrote, read strictly: a key repeated in a
  // record is an error and messages carry the place where reading stopped. Otherwise the document
  // is a generic value: a repeated key keeps its last value and messages carry no place.
  Reader(const Document& d, bool from_text) : doc(d), from_text(from_text) {}

  const Document& doc;
  const bool from_text;

  // The error message, with its position when reading from text.
  std::string message() const { return from_text ? error_ + doc.position_suffix(pos_) : error_; }

  // Each sets the error and returns false. `node` is where reading stopped.
  bool fail(std::string msg, std::uint32_t node);
  bool invalid_type(std::uint32_t node, std::string_view expected);
  bool invalid_value(std::uint32_t node, std::string_view expected);
  bool invalid_length(std::size_t count, std::string_view expected, std::uint32_t node);
  bool missing_field(std::string_view key, std::uint32_t object);
  bool duplicate_field(std::string_view key, std::uint32_t key_node);
  bool unknown_variant(std::string_view word, std::span<const std::string_view> accepted, std::uint32_t node);

 private:
  std::string error_;
  std::uint32_t pos_ = 0;
};

// How a found value is described in "invalid type: " and "invalid value: " messages.
std::string describe(const Node& n);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_words(std::span<const std::string_view> words);

template <class T, class = void>
struct Codec;

template <class T>
[[nodiscard]] bool read(Reader& r, std::uint32_t node, T& out) {
  return Codec<T>::read(r, node, out);
}

// ---- scalars ----------------------------------------------------------------------------------

template <>
struct Codec<double> {
  static bool read(Reader& r, std::uint32_t i, double& out) {
    const Node& n = r.doc[i];
    switch (n.kind) {
      case Kind::Float: out = n.f; return true;
      case Kind::UInt: out = static_cast<double>(n.u); return true;
      case Kind::Int: out = static_cast<double>(n.i); return true;
      default: return r.invalid_type(i, "f64");
    }
  }
};

// Integers in a range; floats are a type error, integers outside the range a value error.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static constexpr std::string_view expecting() {
    if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else return "integer";
  }
  static bool read(Reader& r, std::uint32_t i, I& out) {
    const Node& n = r.doc[i];
    if (n.kind == Kind::UInt) {
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return r.invalid_value(i, expecting());
      out = static_cast<I>(n.u);
      return true;
    }
    if (n.kind == Kind::Int) {
      if constexpr (std::is_signed_v<I>) {
        if (n.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          out = static_cast<I>(n.i);
          return true;
        }
      }
      return r.invalid_value(i, expecting());
    }
    return r.invalid_type(i, expecting());
  }
};

template <>
struct Codec<bool> {
  static bool read(Reader& r, std::uint32_t i, bool& out) {
    const Node& n = r.doc[i];
    if (n.kind == Kind::True || n.kind == Kind::False) {
      out = n.kind == Kind::True;
      return true;
    }
    return r.invalid_type(i, "a boolean");
  }
};

template <>
struct Codec<std::string> {
  static bool read(Reader& r, std::uint32_t i, std::string& out) {
    const Node& n = r.doc[i];
    if (n.kind != Kind::String) return r.invalid_type(i, "a string");
    out.assign(n.s, n.len);
    return true;
  }
};

// ---- containers -------------------------------------------------------------------------------

// Null reads as absent.
template <class T>
struct Codec<std::optional<T>> {
  static bool read(Reader& r, std::uint32_t i, std::optional<T>& out) {
    if (r.doc[i].kind == Kind::Null) {
      out.reset();
      return true;
    }
    out.emplace();
    return json::read(r, i, *out);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool read(Reader& r, std::uint32_t i, std::vector<T>& out) {
    const Node& n = r.doc[i];
    if (n.kind != Kind::Array) return r.invalid_type(i, "a sequence");
    out.clear();
    out.resize(n.len);
    std::size_t k = 0;
    for (ElemCursor c = elements(r.doc, i); !c.done(); c.advance())
      if (!json::read(r, c.at, out[k++])) return false;
    return true;
  }
};

// An object keyed by name; a repeated name keeps its last value. Ordered by byte order of the name.
template <class T>
struct Codec<std::map<std::string, T>> {
  static bool read(Reader& r, std::uint32_t i, std::map<std::string, T>& out) {
    if (r.doc[i].kind != Kind::Object) return r.invalid_type(i, "a map");
    out.clear();
    for (PairCursor c = pairs(r.doc, i); !c.done(); c.advance()) {
      T value{};
      if (!json::read(r, c.value(), value)) return false;
      out.insert_or_assign(std::string(c.name()), std::move(value));
    }
    return true;
  }
};

// ---- words ------------------------------------------------------------------------------------

// Specialise with `static constexpr std::array<std::string_view, K> names` for an enum whose
// values are 0..K-1 in that order.
template <class E>
struct Words;

// The unit variant written as "word" or as {"word": null}.
template <class E>
struct Codec<E, std::void_t<decltype(Words<E>::names)>> {
  static bool read(Reader& r, std::uint32_t i, E& out) {
    const Node& n = r.doc[i];
    std::uint32_t word_node = i;
    if (n.kind == Kind::Object) {
      if (!single_key(r, i, word_node)) return false;
    } else if (n.kind != Kind::String) {
      return r.invalid_type(i, "string or map");
    }
    const std::string_view w = r.doc[word_node].str();
    for (std::size_t k = 0; k < Words<E>::names.size(); ++k) {
      if (Words<E>::names[k] == w) {
        if (word_node != i && r.doc[word_node + 1].kind != Kind::Null)
          return r.invalid_type(word_node + 1, "unit variant");
        out = static_cast<E>(k);
        return true;
      }
    }
    return r.unknown_variant(w, Words<E>::names, word_node);
  }

 private:
  static bool single_key(Reader& r, std::uint32_t obj, std::uint32_t& key_node);
};

// An object that stands for one choice: exactly one key (as text), or one distinct key (as a
// generic value, where a repeated key keeps its last value). Sets `key_node` to the key whose
// value counts; the value is the node after it.
bool single_key_object(Reader& r, std::uint32_t obj, std::uint32_t& key_node);

template <class E>
bool Codec<E, std::void_t<decltype(Words<E>::names)>>::single_key(Reader& r, std::uint32_t obj,
                                                                 std::uint32_t& key_node) {
  return single_key_object(r, obj, key_node);
}

// ---- records ----------------------------------------------------------------------------------

template <class T, class M>
struct FieldDef {
  std::string_view key;
  M T::*member;
  bool required;
};
template <class T, class M>
constexpr FieldDef<T, M> req(std::string_view key, M T::*member) {
  return {key, member, true};
}
template <class T, class M>
constexpr FieldDef<T, M> opt(std::string_view key, M T::*member) {
  return {key, member, false};
}

template <class T>
struct Record;

template <class T>
struct RecordReader {
  static constexpr auto& fields = Record<T>::fields;
  static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

  static constexpr std::array<std::string_view, N> keys() {
    return std::apply([](const auto&... f) { return std::array<std::string_view, N>{f.key...}; }, fields);
  }
  static constexpr std::array<bool, N> required() {
    return std::apply([](const auto&... f) { return std::array<bool, N>{f.required...}; }, fields);
  }
  static inline constexpr auto kKeys = keys();
  static inline constexpr auto kRequired = required();

  static std::string expecting_array() {
    return "struct " + std::string(Record<T>::name) + " with " + std::to_string(N) + " elements";
  }

  // Reads field j from node i. (A record may have no fields at all.)
  template <std::size_t... J>
  static bool read_field([[maybe_unused]] Reader& r, [[maybe_unused]] std::size_t j, [[maybe_unused]] std::uint32_t i,
                         [[maybe_unused]] T& out, std::index_sequence<J...>) {
    bool ok = true;
    ((j == J ? (ok = json::read(r, i, out.*(std::get<J>(fields).member)), 0) : 0), ...);
    return ok;
  }
  static bool read_field(Reader& r, std::size_t j, std::uint32_t i, T& out) {
    return read_field(r, j, i, out, std::make_index_sequence<N>{});
  }

  static int index_of(std::string_view key) {
    for (std::size_t j = 0; j < N; ++j)
      if (kKeys[j] == key) return static_cast<int>(j);
    return -1;
  }

  static bool read_object(Reader& r, std::uint32_t i, T& out) {
    std::array<std::uint32_t, N> slot{};
    for (PairCursor c = pairs(r.doc, i); !c.done(); c.advance()) {
      const int j = index_of(c.name());
      if (j < 0) continue;
      if (slot[j] != 0 && r.from_text) return r.duplicate_field(kKeys[j], c.key);
      slot[j] = c.value();
    }
    for (std::size_t j = 0; j < N; ++j)
      if (slot[j] != 0 && !read_field(r, j, slot[j], out)) return false;
    for (std::size_t j = 0; j < N; ++j)
      if (slot[j] == 0 && kRequired[j]) return r.missing_field(kKeys[j], i);
    return true;
  }

  // The array form; `first` elements are skipped (a tag read by the caller) and not counted in
  // length messages.
  static bool read_array(Reader& r, std::uint32_t i, T& out, std::uint32_t first = 0) {
    const std::uint32_t count = r.doc[i].len - first;
    ElemCursor c = elements(r.doc, i);
    for (std::uint32_t k = 0; k < first; ++k) c.advance();
    for (std::size_t j = 0; j < N; ++j) {
      if (!c.done()) {
        if (!read_field(r, j, c.at, out)) return false;
        c.advance();
      } else if (kRequired[j]) {
        return r.invalid_length(count, expecting_array(), i);
      }
    }
    if (!c.done()) return r.invalid_length(count, "fewer elements in array", i);
    return true;
  }

  static bool read(Reader& r, std::uint32_t i, T& out) {
    const Kind k = r.doc[i].kind;
    if (k == Kind::Object) return read_object(r, i, out);
    if (k == Kind::Array) return read_array(r, i, out);
    return r.invalid_type(i, "struct " + std::string(Record<T>::name));
  }
};

template <class T>
// Spelled unlike the word case above: some compilers take two void_t specializations for one.
struct Codec<T, std::enable_if_t<sizeof(Record<T>::fields) != 0>> : RecordReader<T> {};

// ---- entry points -----------------------------------------------------------------------------

// Why a text or value did not read as the type asked for.
struct ReadError {
  std::string message;  // with the place where reading stopped, when read from text
};

// Reads a T from a whole text (strict reading with positions).
template <class T>
tarvel::Expected<T, ReadError> read_text(std::string_view text) {
  Document doc;
  if (!doc.parse(text)) return ReadError{doc.error()};
  Reader r(doc, true);
  T out{};
  if (!json::read(r, 0, out)) return ReadError{r.message()};
  return out;
}

// Reads a T from a value of a generic document (last key wins, no positions).
template <class T>
tarvel::Expected<T, ReadError> read_value(const Document& doc, std::uint32_t node) {
  Reader r(doc, false);
  T out{};
  if (!json::read(r, node, out)) return ReadError{r.message()};
  return out;
}

}  // namespace impact::json
