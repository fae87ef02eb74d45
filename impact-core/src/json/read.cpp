#include "impact/json/read.hpp"

#include "tarvel/format.hpp"

namespace impact::json {

std::string describe(const Node& n) {
  switch (n.kind) {
    case Kind::Null: return "null";
    case Kind::True: return "boolean `true`";
    case Kind::False: return "boolean `false`";
    case Kind::UInt: return "integer `" + std::to_string(n.u) + "`";
    case Kind::Int: return "integer `" + std::to_string(n.i) + "`";
    case Kind::Float: {
      std::string t = tarvel::format_number(n.f);
      if (t.find('.') == std::string::npos) t += ".0";
      return "floating point `" + t + "`";
    }
    case Kind::String: {
      std::string t = "string \"";
      for (char c : n.str()) {
        if (c == '"' || c == '\\') t.push_back('\\');
        t.push_back(c);
      }
      return t + "\"";
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return {};
}

std::string expected_words(std::span<const std::string_view> words) {
  auto quoted = [](std::string_view w) { return "`" + std::string(w) + "`"; };
  if (words.empty()) return "there are no variants";
  if (words.size() == 1) return quoted(words[0]);
  if (words.size() == 2) return quoted(words[0]) + " or " + quoted(words[1]);
  std::string t = "one of ";
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k) t += ", ";
    t += quoted(words[k]);
  }
  return t;
}

bool Reader::fail(std::string msg, std::uint32_t node) {
  error_ = std::move(msg);
  pos_ = doc[node].end;
  return false;
}

bool Reader::invalid_type(std::uint32_t node, std::string_view expected) {
  return fail("invalid type: " + describe(doc[node]) + ", expected " + std::string(expected), node);
}

bool Reader::invalid_value(std::uint32_t node, std::string_view expected) {
  return fail("invalid value: " + describe(doc[node]) + ", expected " + std::string(expected), node);
}

bool Reader::invalid_length(std::size_t count, std::string_view expected, std::uint32_t node) {
  return fail("invalid length " + std::to_string(count) + ", expected " + std::string(expected), node);
}

bool Reader::missing_field(std::string_view key, std::uint32_t object) {
  return fail("missing field `" + std::string(key) + "`", object);
}

bool Reader::duplicate_field(std::string_view key, std::uint32_t key_node) {
  return fail("duplicate field `" + std::string(key) + "`", key_node);
}

bool Reader::unknown_variant(std::string_view word, std::span<const std::string_view> accepted,
                             std::uint32_t node) {
  return fail("unknown variant `" + std::string(word) + "`, expected " + expected_words(accepted), node);
}

bool single_key_object(Reader& r, std::uint32_t obj, std::uint32_t& key_node) {
  const Node& n = r.doc[obj];
  if (n.len == 0) return r.invalid_value(obj, "map with a single key");
  PairCursor c = pairs(r.doc, obj);
  const std::string_view first = c.name();
  key_node = c.key;
  for (c.advance(); !c.done(); c.advance()) {
    if (r.from_text || c.name() != first) return r.invalid_value(obj, "map with a single key");
    key_node = c.key;
  }
  return true;
}

}  // namespace impact::json
