// A parsed JSON text kept as a flat tape of nodes: the generic value every reader works on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace impact::json {

// Arrays and objects may nest this deep; one more level is refused.
inline constexpr std::uint32_t kMaxDepth = 127;

enum class Kind : std::uint8_t { Null, False, True, UInt, Int, Float, String, Array, Object };

// One value as readers see it. Arrays are followed by their elements, objects by key/value pairs
// (key nodes are strings), so a whole subtree is the range [index, next).
struct Node {
  Kind kind = Kind::Null;
  std::uint32_t len = 0;   // string bytes, array elements or object pairs
  std::uint32_t end = 0;   // byte offset just past the value in the source text (0 without positions)
  std::uint32_t next = 0;  // index just past this value's subtree
  union {
    std::uint64_t u;       // UInt: a non-negative integer that fits 64 bits
    std::int64_t i;        // Int: a negative integer that fits 64 bits
    double f;              // Float: everything else, correctly rounded
    const char* s;         // String: UTF-8 bytes, not terminated
  };
  Node() : u(0) {}
  std::string_view str() const { return {s, len}; }
};

class Document {
 public:
  // Parses one JSON value followed by nothing but JSON white space. On failure returns false and
  // error() holds the message with its " at line L column C" suffix. Without `positions` the nodes
  // do not remember where they end in the text (readers then report no place).
  bool parse(std::string_view text, bool positions = true);

  const std::string& error() const { return error_; }
  Node operator[](std::uint32_t i) const {
    Node n;
    n.kind = kinds_[i];
    n.len = slots_[i].len;
    n.next = slots_[i].next;
    n.u = slots_[i].u;
    n.end = ends_.empty() ? 0 : ends_[i];
    return n;
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(slots_.size()); }
  std::string_view text() const { return text_; }

  // Bytes held by the text copy and the tape, used or not.
  std::size_t footprint() const {
    return buffer_.capacity() + slots_.capacity() * sizeof(Slot) + kinds_.capacity() + ends_.capacity() * 4;
  }
  // " at line L column C" for a place `pos` bytes into the text.
  std::string position_suffix(std::uint32_t pos) const;

 private:
  friend struct TapeBuilder;
  void clear_tape() {
    slots_.clear();
    kinds_.clear();
    ends_.clear();
  }
  std::string buffer_;          // in-place decoded copy of the text; strings point into it
  std::string_view text_;       // the text as given (valid only during parse)
  // The tape, in three parallel arrays so that a number or key costs 17 bytes (21 with positions).
  struct Slot {
    std::uint32_t len = 0;
    std::uint32_t next = 0;
    union {
      std::uint64_t u;
      std::int64_t i;
      double f;
      const char* s;
    };
    Slot() : u(0) {}
  };
  std::vector<Slot> slots_;
  std::vector<Kind> kinds_;
  std::vector<std::uint32_t> ends_;  // only when positions are kept
  std::string error_;
};

// Iterates an object's key/value pairs as node indices.
struct PairCursor {
  const Document* doc;
  std::uint32_t key;  // index of the current key node
  std::uint32_t left;
  bool done() const { return left == 0; }
  std::uint32_t value() const { return key + 1; }
  std::string_view name() const { return (*doc)[key].str(); }
  void advance() {
    key = (*doc)[key + 1].next;
    --left;
  }
};
inline PairCursor pairs(const Document& d, std::uint32_t obj) { return {&d, obj + 1, d[obj].len}; }

// Iterates an array's elements as node indices.
struct ElemCursor {
  const Document* doc;
  std::uint32_t at;
  std::uint32_t left;
  bool done() const { return left == 0; }
  void advance() {
    at = (*doc)[at].next;
    --left;
  }
};
inline ElemCursor elements(const Document& d, std::uint32_t arr) { return {&d, arr + 1, d[arr].len}; }

// The value of the last occurrence of `key` in an object, or 0 when absent (index 0 is the root,
// never a member).
std::uint32_t find_last(const Document& d, std::uint32_t obj, std::string_view key);

}  // namespace impact::json
