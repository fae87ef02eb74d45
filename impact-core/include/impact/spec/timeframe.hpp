// The bar length named by a strategy's timeframe text ("15m", "1d").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvel/expected.hpp"

namespace impact {

// A count followed by one unit letter (s, m, h, d, w), white space around it ignored. Gives the
// bar length in ms (> 0), or the text of what is wrong, quoting the trimmed timeframe.
tarvel::Expected<std::uint64_t, std::string> parse_timeframe(std::string_view text);

}  // namespace impact
