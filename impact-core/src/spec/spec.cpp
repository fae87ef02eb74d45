#include "impact/spec/spec.hpp"

namespace impact {

bool read_spec_text(std::string_view text, ImpactSpec& out, std::string& error) {
  return json::read_text(text, out, error);
}

bool read_spec_value(const json::Document& doc, std::uint32_t node, ImpactSpec& out, std::string& error) {
  return json::read_value(doc, node, out, error);
}

}  // namespace impact
