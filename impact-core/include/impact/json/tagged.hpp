// Reading of tagged choices: a std::variant of records whose tag key names the alternative.
//
//   using Sizing = std::variant<FixedFraction, FixedQty>;
//   template <> struct Tagged<Sizing> {
//     static constexpr std::string_view name = "Sizing";   // for "internally tagged enum Sizing"
//     static constexpr std::string_view tag = "type";
//     static constexpr std::array<std::string_view, 2> tags{"fixed_fraction", "fixed_qty"};
//   };
//
// `tags[k]` names alternative k, which is read as its Record. The value is an object holding the
// tag key anywhere among the alternative's keys, or an array [tag, fields in declaration order].
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "impact/json/read.hpp"

namespace impact::json {

template <class V>
struct Tagged;

template <class... A>
struct Codec<std::variant<A...>, std::void_t<decltype(Tagged<std::variant<A...>>::tags)>> {
  using V = std::variant<A...>;
  using T = Tagged<V>;
  static_assert(T::tags.size() == sizeof...(A), "one tag per alternative");

  static std::string expecting() { return "internally tagged enum " + std::string(T::name); }

  static bool read(Reader& r, std::uint32_t i, V& out) {
    const Node& n = r.doc[i];
    const bool object = n.kind == Kind::Object;
    std::uint32_t tag_node = 0;
    if (object) {
      for (PairCursor c = pairs(r.doc, i); !c.done(); c.advance()) {
        if (c.name() != T::tag) continue;
        if (tag_node != 0 && r.from_text) return r.duplicate_field(T::tag, c.key);
        tag_node = c.value();
      }
      if (tag_node == 0) return r.missing_field(T::tag, i);
    } else if (n.kind == Kind::Array) {
      if (n.len == 0) return r.invalid_length(0, expecting(), i);
      tag_node = i + 1;
    } else {
      return r.invalid_type(i, expecting());
    }
    if (r.doc[tag_node].kind != Kind::String) return r.invalid_type(tag_node, "variant identifier");
    const std::string_view word = r.doc[tag_node].str();
    for (std::size_t k = 0; k < T::tags.size(); ++k)
      if (T::tags[k] == word) return read_alternative(r, i, object, k, out, std::index_sequence_for<A...>{});
    return r.unknown_variant(word, T::tags, tag_node);
  }

 private:
  template <std::size_t... K>
  static bool read_alternative(Reader& r, std::uint32_t i, bool object, std::size_t k, V& out,
                               std::index_sequence<K...>) {
    bool ok = false;
    ((k == K ? (ok = read_one<K>(r, i, object, out), 0) : 0), ...);
    return ok;
  }

  template <std::size_t K>
  static bool read_one(Reader& r, std::uint32_t i, bool object, V& out) {
    using Alt = std::variant_alternative_t<K, V>;
    Alt& alt = out.template emplace<K>();
    return object ? RecordReader<Alt>::read_object(r, i, alt) : RecordReader<Alt>::read_array(r, i, alt, 1);
  }
};

}  // namespace impact::json
