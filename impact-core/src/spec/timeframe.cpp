/*
 * Parses a timeframe such as 15m or 4h into milliseconds, after trimming Unicode white space.
 */
#include "impact/spec/timeframe.hpp"

#include "impact/text.hpp"

namespace impact {

tarvel::Expected<std::uint64_t, std::string> parse_timeframe(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  std::size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // Empty text and text made only of digits both land here, since no unit follows.
  if (digits == t.size()) return "timeframe missing unit: " + std::string(t);

  constexpr std::uint64_t kMax = UINT64_MAX;
  std::uint64_t count = 0;
  // Text with no leading digits, as with m alone, leaves fits false and reports a bad count.
  bool fits = digits > 0;
  for (std::size_t k = 0; k < digits && fits; ++k) {
    const std::uint64_t d = static_cast<std::uint64_t>(t[k] - '0');
    // Checked before the multiply: count * 10 + d fits only if count <= (max - d) / 10.
    fits = count <= (kMax - d) / 10;
    count = count * 10 + d;
  }
  if (!fits) return "timeframe bad count: " + std::string(t);
  if (count == 0) return "timeframe count must be > 0: " + std::string(t);

  const std::string_view unit = t.substr(digits);
  std::uint64_t unit_ms = 0;
  if (unit == "s") unit_ms = 1000;
  else if (unit == "m") unit_ms = 60'000;
  else if (unit == "h") unit_ms = 3'600'000;
  else if (unit == "d") unit_ms = 86'400'000;
  else if (unit == "w") unit_ms = 604'800'000;
  else return "timeframe bad unit: " + std::string(t);

  // Example: 3h is 3 * 3,600,000 = 10,800,000 ms. The division test rejects counts whose product
  // would wrap.
  if (count > kMax / unit_ms) return "timeframe too long: " + std::string(t);
  return count * unit_ms;
}

}  // namespace impact
