// The specification of a backtest and how it reads from JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "impact/json/read.hpp"

namespace impact {

struct ImpactSpec {
  // Filled in by the specification schema; until then the two sections are only required.
  bool strategy = false;
  bool book_model = false;
  double participation_cap = 1.0;
  std::uint64_t latency_ms = 0;
};

// Reads the constructor's text: strict, with positions.
bool read_spec_text(std::string_view text, ImpactSpec& out, std::string& error);
// Reads the "spec" value of a command: last key wins, no positions.
bool read_spec_value(const json::Document& doc, std::uint32_t node, ImpactSpec& out, std::string& error);

}  // namespace impact
