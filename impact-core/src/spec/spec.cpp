/*
 * Reads an ImpactSpec either from raw JSON text or from a node of an already parsed document.
 */
#include "impact/spec/spec.hpp"

namespace impact {

tarvel::Expected<ImpactSpec, json::ReadError> read_spec_text(std::string_view text) {
  return json::read_text<ImpactSpec>(text);
}

tarvel::Expected<ImpactSpec, json::ReadError> read_spec_value(const json::Document& doc, std::uint32_t node) {
  return json::read_value<ImpactSpec>(doc, node);
}

}  // namespace impact
