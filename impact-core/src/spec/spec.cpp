#include "impact/spec/spec.hpp"


namespace impact {


bool read_spec_text(std::string_view text, ImpactSpec& out, std::string& error) {
  json::Document doc;
  if (!doc.parse(text)) {
    error = doc.error();
    return false;
  }
  json::Reader r(doc, true);
  if (doc[0].kind != json::Kind::Object) {
    r.invalid_type(0, "struct ImpactSpec");
    error = r.message();
    return false;
  }
  for (std::string_view key : {"strategy", "book_model"})
    if (!json::find_last(doc, 0, key)) {
      r.missing_field(key, 0);
      error = r.message();
      return false;
    }
  out.strategy = out.book_model = true;
  return true;
}

bool read_spec_value(const json::Document& doc, std::uint32_t node, ImpactSpec& out, std::string& error) {
  json::Reader r(doc, false);
  if (doc[node].kind != json::Kind::Object) {
    r.invalid_type(node, "struct ImpactSpec");
    error = r.message();
    return false;
  }
  for (std::string_view key : {"strategy", "book_model"})
    if (!json::find_last(doc, node, key)) {
      r.missing_field(key, node);
      error = r.message();
      return false;
    }
  out.strategy = out.book_model = true;
  return true;
}

}  // namespace impact
