#include <gtest/gtest.h>

#include <string>

#include "impact/spec/timeframe.hpp"

using impact::parse_timeframe;

namespace {

std::string result(std::string_view text) {
  const auto r = parse_timeframe(text);
  return r ? std::to_string(*r) : r.error();
}

}  // namespace

TEST(Timeframe, BarLengths) {
  struct Case {
    std::string text;
    std::string expected;  // bar length in ms, or the error text
  } cases[] = {
      {"1s", "1000"},
      {"1m", "60000"},
      {"15m", "900000"},
      {"4h", "14400000"},
      {"1d", "86400000"},
      {"1w", "604800000"},
      {"007m", "420000"},
      {" \t5s\n", "5000"},
      {"\u00a0\u30005s\u2029", "5000"},  // no-break space, ideographic space, paragraph separator
      // 30 000 000 000 weeks = 1.8144e19 ms, below 2^64 = 1.8446744073709551616e19.
      {"30000000000w", "18144000000000000000"},
      {"18446744073709551s", "18446744073709551000"},

      {"", "timeframe missing unit: "},
      {"  ", "timeframe missing unit: "},
      {"15", "timeframe missing unit: 15"},
      {" 15 ", "timeframe missing unit: 15"},
      {"h", "timeframe bad count: h"},
      {"-5m", "timeframe bad count: -5m"},
      {"+5m", "timeframe bad count: +5m"},
      {"99999999999999999999m", "timeframe bad count: 99999999999999999999m"},  // twenty nines
      {"18446744073709551616s", "timeframe bad count: 18446744073709551616s"},   // 2^64
      {"0h", "timeframe count must be > 0: 0h"},
      {"000s", "timeframe count must be > 0: 000s"},
      {"0x", "timeframe count must be > 0: 0x"},  // the count is checked before the unit
      {"15min", "timeframe bad unit: 15min"},
      {"15M", "timeframe bad unit: 15M"},
      {"1.5h", "timeframe bad unit: 1.5h"},
      {"1 h", "timeframe bad unit: 1 h"},
      {"1y", "timeframe bad unit: 1y"},
      {"1\u00a0h", "timeframe bad unit: 1\u00a0h"},
      // 30 500 000 000 000 weeks = 1.84464e22 ms.
      {"30500000000000w", "timeframe too long: 30500000000000w"},
      {"18446744073709552s", "timeframe too long: 18446744073709552s"},
      {"18446744073709551615s", "timeframe too long: 18446744073709551615s"},
      {" 18446744073709551615s ", "timeframe too long: 18446744073709551615s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(result(c.text), c.expected);
  }
}
