// Candlestick and chart patterns driven through the registry. Each pattern has a hand-built sequence
// that must fire and a near miss that must not; the reason is written beside each row (ranges are 10
// unless said: a doji body is <= 1, a small body <= 3, a long body >= 6, a shaven shadow <= 0.5).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/blocks/candle_shape.hpp"
#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"
#include "sequences.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

// Shorthand for an expected entry meaning no value at all on that bar: the warm-up bars, and in
// the invalid-candle test the rejected candles. It differs from 0, which is a value meaning the
// pattern did not occur.
constexpr std::nullopt_t none = std::nullopt;
using testing::check_sequence;
using testing::make;

// Arguments run open, high, low, close, the same order as the candle's own fields. The first
// field, which the random test fills with the bar index, is left at 0, and the last field is 1.
// Nothing is checked here, so a row can build an inconsistent candle if it means to.
Candle k(double o, double h, double l, double c) { return Candle{0, o, h, l, c, 1}; }
// A candle in units of 2^1020 (about 1.1e307): the sum of four bodies of 7 units overflows a double.
Candle huge(double o, double h, double l, double c) {
  // Multiplying by a power of two only shifts the exponent, so each price is exactly its unit
  // value times 2^1020 while it stays finite. The ratios worked out in small units therefore hold
  // unchanged. The largest price used, 14 units, is about 1.57e308 and still below the largest
  // double.
  return k(std::ldexp(o, 1020), std::ldexp(h, 1020), std::ldexp(l, 1020), std::ldexp(c, 1020));
}
// A candle of range 2 around x, its body from x - 0.5 to x + 0.5 (rising).
Candle around(double x) { return k(x - 0.5, x + 1, x - 1, x + 0.5); }

// One hand-built row: a candle sequence for one registry type, with the value each bar must give.
// HandBuiltSequences passes every field to check_sequence.
struct PatternCase {
  // Human reason for the row; HandBuiltSequences puts it, with the type, in the failure trace so a
  // failing row can be found.
  const char* why;
  // Registry name passed to create_indicator through check_sequence; a misspelt name makes the row
  // fail rather than be skipped.
  const char* type;
  // Constructor parameters in the member's own order; empty for every parameterless pattern.
  std::vector<double> params;
  // Candles fed in order, one bar each; most rows are exactly as long as the pattern's look-back.
  std::vector<Candle> candles;
  // One entry per candle: none for no value, otherwise the exact signal code 0, 1 or -1.
  std::vector<std::optional<double>> expected;
  // In every row this is one more than the count of leading none entries. For example,
  // PivotReversal {2, 1} has warm-up 4 and three leading none entries.
  std::size_t warmup;
};

// A long bearish and a long bullish candle of range 12 and body 10 (the first candle of many cases).
const Candle kLongBear = k(110, 111, 99, 100);
// Both long candles have shadows of 1 on each side and a body midpoint of 105. The Piercing,
// Thrusting and Tower rows measure closes against that midpoint.
const Candle kLongBull = k(100, 111, 99, 110);

// Rows are grouped by how many candles the pattern reads, then the parameterised members follow.
// Two-sided patterns such as Marubozu or Engulfing give +1 or -1 for direction. One-sided ones
// such as EveningDojiStar, IdenticalThreeCrows or DumplingTop give 1 when they occur, whatever
// their market direction. Each pattern sits beside at least one near miss that must give 0 on the
// same bar.
const PatternCase kCases[] = {
    // ---- one candle
    {"open = close inside a range", "Doji", {}, {k(105, 110, 100, 105)}, {1}, 1},
    {"body 1 of 10 is still a doji", "Doji", {}, {k(105, 110, 100, 106)}, {1}, 1},
    {"body 1.5 of 10 is not", "Doji", {}, {k(105, 110, 100, 106.5)}, {0}, 1},
    {"no range is no doji", "Doji", {}, {k(100, 100, 100, 100)}, {0}, 1},
    {"no upper shadow, long lower one", "DragonflyDoji", {}, {k(110, 110, 100, 109.5)}, {1}, 1},
    {"upper shadow 1.5 is too long", "DragonflyDoji", {}, {k(108.5, 110, 100, 108.5)}, {0}, 1},
    {"no lower shadow, long upper one", "GravestoneDoji", {}, {k(100, 110, 100, 100.5)}, {1}, 1},
    {"lower shadow 1.5 is too long", "GravestoneDoji", {}, {k(101.5, 110, 100, 101.5)}, {0}, 1},
    {"shadows 5 and 5", "LongLeggedDoji", {}, {k(105, 110, 100, 105)}, {1}, 1},
    {"upper shadow 2.5 < 3", "LongLeggedDoji", {}, {k(107.5, 110, 100, 107.5)}, {0}, 1},
    {"body 105..105.5 touches the middle band 104..106", "RickshawMan", {}, {k(105, 110, 100, 105.5)}, {1}, 1},
    {"long legs but the body at 106.5 is off centre", "RickshawMan", {}, {k(106.5, 110, 100, 106.5)}, {0}, 1},
    {"upper 1 <= body 1, lower 8 >= 2", "Hammer", {}, {k(108, 110, 100, 109)}, {1}, 1},
    {"upper 2 > body 1", "Hammer", {}, {k(107, 110, 100, 108)}, {0}, 1},
    {"no body", "Hammer", {}, {k(109, 110, 100, 109)}, {0}, 1},
    {"lower 8 >= 3, upper 0.5 very short", "HangingMan", {}, {k(108, 110, 100, 109.5)}, {1}, 1},
    {"upper 1.5 is not very short (a hammer all the same)", "HangingMan", {}, {k(107, 110, 100, 108.5)}, {0}, 1},
    {"lower 1 <= body 1, upper 8 >= 2", "InvertedHammer", {}, {k(101, 110, 100, 102)}, {1}, 1},
    {"lower 2 > body 1", "InvertedHammer", {}, {k(102, 110, 100, 103)}, {0}, 1},
    {"upper 8.5 >= 2, lower 0.5 very short", "ShootingStar", {}, {k(101.5, 110, 100, 100.5)}, {1}, 1},
    {"lower 1.5 is not very short", "ShootingStar", {}, {k(102, 110, 100, 101.5)}, {0}, 1},
    {"lower 9.5 >= 3 x body 0.5", "Takuri", {}, {k(109.5, 110, 100, 110)}, {1}, 1},
    {"a dragonfly doji is a takuri", "Takuri", {}, {k(110, 110, 100, 110)}, {1}, 1},
    {"lower 6 < 3 x body 3", "Takuri", {}, {k(106, 110, 100, 109)}, {0}, 1},
    {"no shadows, bullish", "Marubozu", {}, {k(100, 110, 100, 110)}, {1}, 1},
    {"no shadows, bearish", "Marubozu", {}, {k(110, 110, 100, 100)}, {-1}, 1},
    {"shadows of 0.5 are allowed", "Marubozu", {}, {k(100.5, 110, 100, 109.5)}, {1}, 1},
    {"a lower shadow of 0.6 is not", "Marubozu", {}, {k(100.6, 110, 100, 110)}, {0}, 1},
    {"open = close", "Marubozu", {}, {k(105, 110, 100, 105)}, {0}, 1},
    {"closes on the high, lower shadow 2", "ClosingMarubozu", {}, {k(102, 110, 100, 110)}, {1}, 1},
    {"closes on the low, upper shadow 2", "ClosingMarubozu", {}, {k(108, 110, 100, 100)}, {-1}, 1},
    {"a full marubozu is not a closing one", "ClosingMarubozu", {}, {k(100, 110, 100, 110)}, {0}, 1},
    {"opens on the low, upper shadow 2", "OpeningMarubozu", {}, {k(100, 110, 100, 108)}, {1}, 1},
    {"opens on the high", "OpeningMarubozu", {}, {k(110, 110, 100, 102)}, {-1}, 1},
    {"body 5 is not long", "OpeningMarubozu", {}, {k(100, 110, 100, 105)}, {0}, 1},
    {"opens on the low", "BeltHold", {}, {k(100, 110, 100, 108)}, {1}, 1},
    {"a marubozu is a belt hold", "BeltHold", {}, {k(100, 110, 100, 110)}, {1}, 1},
    {"opens on the high, body 7", "BeltHold", {}, {k(110, 110, 100, 103)}, {-1}, 1},
    {"a lower shadow of 1 at the open", "BeltHold", {}, {k(101, 110, 100, 108)}, {0}, 1},
    {"body 2, shadows 4 and 4", "SpinningTop", {}, {k(104, 110, 100, 106)}, {1}, 1},
    {"bearish", "SpinningTop", {}, {k(106, 110, 100, 104)}, {-1}, 1},
    {"upper shadow 1 < body 3", "SpinningTop", {}, {k(106, 110, 100, 109)}, {0}, 1},
    {"body 1, shadows 4.5 >= 2", "HighWave", {}, {k(104.5, 110, 100, 105.5)}, {1}, 1},
    {"upper shadow 3.5 < 2 x body 2.5", "HighWave", {}, {k(104, 110, 100, 106.5)}, {0}, 1},

    // ---- two candles
    {"bearish 104 -> 102 engulfed by 101.5 -> 104.5", "Engulfing", {}, {k(104, 105, 101, 102), k(101.5, 106, 100, 104.5)}, {none, 1}, 2},
    {"opening at the close and closing at the open: equal bodies", "Engulfing", {}, {k(104, 105, 101, 102), k(102, 106, 100, 104)}, {none, 0}, 2},
    {"bullish engulfed by bearish", "Engulfing", {}, {k(102, 105, 101, 104), k(104.5, 106, 100, 101.5)}, {none, -1}, 2},
    {"a previous body of exactly 0", "Engulfing", {}, {k(103, 105, 101, 103), k(102, 106, 100, 105)}, {none, 0}, 2},
    {"104..106 inside 100..110 after a bearish long body", "Harami", {}, {kLongBear, k(104, 107, 102, 106)}, {none, 1}, 2},
    {"after a bullish long body", "Harami", {}, {kLongBull, k(106, 107, 102, 104)}, {none, -1}, 2},
    {"first body 10 of range 20 is not long", "Harami", {}, {k(110, 115, 95, 100), k(104, 107, 102, 106)}, {none, 0}, 2},
    {"a doji inside", "HaramiCross", {}, {kLongBear, k(105, 107, 103, 105)}, {none, 1}, 2},
    {"body 2 of 4 is no doji", "HaramiCross", {}, {kLongBear, k(104, 107, 103, 106)}, {none, 0}, 2},
    {"doji above a bullish body", "DojiStar", {}, {kLongBull, k(112, 114, 111, 112)}, {none, -1}, 2},
    {"doji below a bearish body", "DojiStar", {}, {kLongBear, k(98, 99, 96, 98)}, {none, 1}, 2},
    {"doji at the close: no body gap", "DojiStar", {}, {kLongBull, k(110, 114, 109, 110)}, {none, 0}, 2},
    {"closes 100 and 100", "Counterattack", {}, {kLongBear, k(90, 101, 89, 100)}, {none, 1}, 2},
    {"closes 1.5 apart > 0.05 x 12.5", "Counterattack", {}, {kLongBear, k(90, 101.5, 89, 101.5)}, {none, 0}, 2},
    {"bearish body inside", "HomingPigeon", {}, {kLongBear, k(108, 109, 101, 102)}, {none, 1}, 2},
    {"opens at 111, above the first body", "HomingPigeon", {}, {kLongBear, k(111, 111, 101, 102)}, {none, 0}, 2},
    {"closes 0.5 above the close (<= 0.6)", "InNeck", {}, {kLongBear, k(97, 100.5, 96, 100.5)}, {none, 1}, 2},
    {"closes 1 above", "InNeck", {}, {kLongBear, k(97, 101, 96, 101)}, {none, 0}, 2},
    {"closes 0.2 from the low 99", "OnNeck", {}, {kLongBear, k(97, 99.2, 96, 99.2)}, {none, 1}, 2},
    {"closes 0.8 from the low", "OnNeck", {}, {kLongBear, k(97, 99.8, 96, 99.8)}, {none, 0}, 2},
    {"closes at 104, into the body below its midpoint 105", "Thrusting", {}, {kLongBear, k(97, 104, 96, 104)}, {none, 1}, 2},
    {"closes at 105.5, past the midpoint (piercing)", "Thrusting", {}, {kLongBear, k(97, 105.5, 96, 105.5)}, {none, 0}, 2},
    {"bearish then bullish marubozu with a window", "Kicking", {}, {k(110, 110, 100, 100), k(112, 122, 112, 122)}, {none, 1}, 2},
    {"bullish then bearish", "Kicking", {}, {k(100, 110, 100, 110), k(98, 98, 88, 88)}, {none, -1}, 2},
    {"the second low 110 touches the first high", "Kicking", {}, {k(110, 110, 100, 100), k(110, 120, 110, 120)}, {none, 0}, 2},
    {"the longer (15) is bullish", "KickingByLength", {}, {k(110, 110, 100, 100), k(112, 127, 112, 127)}, {none, 1}, 2},
    {"the longer (10) is bearish", "KickingByLength", {}, {k(110, 110, 100, 100), k(112, 117, 112, 117)}, {none, -1}, 2},
    {"no window", "KickingByLength", {}, {k(110, 110, 100, 100), k(110, 120, 110, 120)}, {none, 0}, 2},
    {"closes 100 and 100.2 (<= 0.6)", "MatchingLow", {}, {kLongBear, k(105, 106, 99.5, 100.2)}, {none, 1}, 2},
    {"closes 1 apart", "MatchingLow", {}, {kLongBear, k(105, 106, 99, 101)}, {none, 0}, 2},
    {"opens below 99, closes at 106 past the midpoint 105", "PiercingDarkCloud", {}, {kLongBear, k(98, 107, 97, 106)}, {none, 1}, 2},
    {"opens above 111, closes at 104 below the midpoint", "PiercingDarkCloud", {}, {kLongBull, k(112, 113, 103, 104)}, {none, -1}, 2},
    {"closes at 104.5, short of the midpoint", "PiercingDarkCloud", {}, {kLongBear, k(98, 104.5, 97, 104.5)}, {none, 0}, 2},
    {"same open 110, bullish belt hold", "SeparatingLines", {}, {kLongBear, k(110, 121, 110, 120)}, {none, 1}, 2},
    {"opens 1 higher (> 0.6)", "SeparatingLines", {}, {kLongBear, k(111, 121, 110, 120)}, {none, 0}, 2},
    {"lows 100 and 100.2", "Tweezer", {}, {k(110, 111, 100, 102), k(102, 109, 100.2, 108)}, {none, 1}, 2},
    {"highs 110 and 110.3", "Tweezer", {}, {k(100, 110, 99, 108), k(108, 110.3, 101, 102)}, {none, -1}, 2},
    {"lows 1 apart", "Tweezer", {}, {k(110, 111, 100, 102), k(102, 109, 101, 108)}, {none, 0}, 2},
    {"opens below the low 100 and trades back above it", "TdOpen", {}, {k(100, 110, 100, 105), k(98, 102, 97, 101)}, {none, 1}, 2},
    {"opens above the high and trades back below it", "TdOpen", {}, {k(100, 110, 100, 105), k(112, 113, 108, 109)}, {none, -1}, 2},
    {"never back above the low", "TdOpen", {}, {k(100, 110, 100, 105), k(98, 99.5, 97, 99)}, {none, 0}, 2},
    {"opens below the body 102..106 and trades above it", "TdClop", {}, {k(102, 110, 100, 106), k(101, 107, 100.5, 106.5)}, {none, 1}, 2},
    {"opens above the body and trades below it", "TdClop", {}, {k(102, 110, 100, 106), k(107, 108, 101, 103)}, {none, -1}, 2},
    {"does not reach the top of the body", "TdClop", {}, {k(102, 110, 100, 106), k(101, 105, 100.5, 104)}, {none, 0}, 2},
    {"inside the body 102..106, closes above 102", "TdClopwin", {}, {k(106, 110, 100, 102), k(103, 107, 101, 105)}, {none, 1}, 2},
    {"inside, closes below 106", "TdClopwin", {}, {k(102, 110, 100, 106), k(103, 106, 101, 105)}, {none, -1}, 2},
    {"opens outside the body", "TdClopwin", {}, {k(106, 110, 100, 102), k(101, 107, 100, 105)}, {none, 0}, 2},
    {"lower close, up bar, lower low", "TdCamouflage", {}, {k(100, 110, 98, 108), k(101, 107, 97, 105)}, {none, 1}, 2},
    {"higher close, down bar, higher high", "TdCamouflage", {}, {k(108, 110, 98, 100), k(107, 111, 101, 103)}, {none, -1}, 2},
    {"the low holds", "TdCamouflage", {}, {k(100, 110, 98, 108), k(101, 107, 99, 105)}, {none, 0}, 2},
    {"opens inside, closes above the high", "TdPropulsion", {}, {k(100, 110, 100, 105), k(105, 113, 104, 112)}, {none, 1}, 2},
    {"opens inside, closes below the low", "TdPropulsion", {}, {k(100, 110, 100, 105), k(105, 106, 97, 98)}, {none, -1}, 2},
    {"opens above the range", "TdPropulsion", {}, {k(100, 110, 100, 105), k(111, 115, 109, 114)}, {none, 0}, 2},

    // ---- three candles
    {"doji with windows on both sides, closes 7 into the body", "AbandonedBaby", {}, {kLongBear, k(97, 98, 96, 97), k(100, 108, 99, 107)}, {none, none, 1}, 3},
    {"the third low 97.5 leaves no window", "AbandonedBaby", {}, {kLongBear, k(97, 98, 96, 97), k(98, 108, 97.5, 107)}, {none, none, 0}, 3},
    {"bodies 10, 9, 7 shrink", "AdvanceBlock", {}, {kLongBull, k(105, 117, 104, 114), k(110, 119, 109, 117)}, {none, none, 1}, 3},
    {"the third body 10 grows", "AdvanceBlock", {}, {kLongBull, k(105, 117, 104, 114), k(110, 121, 109, 120)}, {none, none, 0}, 3},
    {"the gap is filled from inside the second body", "UpsideGapThreeMethods", {}, {k(100, 106, 99, 105), k(107, 113, 106, 112), k(110, 111, 102, 103)}, {none, none, 1}, 3},
    {"closing at the first open leaves the first body", "UpsideGapThreeMethods", {}, {k(100, 106, 99, 105), k(107, 113, 106, 112), k(110, 111, 99.5, 100)}, {none, none, 0}, 3},
    {"the gap is filled from inside the second body", "DownsideGapThreeMethods", {}, {k(112, 113, 106, 107), k(105, 106, 99, 100), k(102, 110, 101, 109)}, {none, none, 1}, 3},
    {"closing above the first open", "DownsideGapThreeMethods", {}, {k(112, 113, 106, 107), k(105, 106, 99, 100), k(102, 113, 101, 112.5)}, {none, none, 0}, 3},
    {"closes at 103 < 110 - 3", "EveningDojiStar", {}, {kLongBull, k(112, 114, 111, 112), k(109, 110, 102, 103)}, {none, none, 1}, 3},
    {"closes at 108, not 3 into the body", "EveningDojiStar", {}, {kLongBull, k(112, 114, 111, 112), k(109, 110, 107.5, 108)}, {none, none, 0}, 3},
    {"closes at 107 > 100 + 3", "MorningDojiStar", {}, {kLongBear, k(98, 99, 96, 98), k(101, 108, 100, 107)}, {none, none, 1}, 3},
    {"closes at 102", "MorningDojiStar", {}, {kLongBear, k(98, 99, 96, 98), k(101, 102.5, 100, 102)}, {none, none, 0}, 3},
    {"small star below, bullish third", "MorningEveningStar", {}, {kLongBear, k(97, 99.5, 95.5, 98), k(101, 108, 100, 107)}, {none, none, 1}, 3},
    {"small star above, bearish third", "MorningEveningStar", {}, {kLongBull, k(113, 114.5, 110.5, 112), k(109, 110, 102, 103)}, {none, none, -1}, 3},
    {"star body 3 of 4 is not small", "MorningEveningStar", {}, {kLongBear, k(96, 99.5, 95.5, 99), k(101, 108, 100, 107)}, {none, none, 0}, 3},
    {"two white lines above the gap, opens 0.2 apart", "GapSideBySideWhite", {}, {k(100, 106, 99, 105), k(107, 112, 106, 111), k(107.2, 111.5, 106.5, 111)}, {none, none, 1}, 3},
    {"opens 1 apart", "GapSideBySideWhite", {}, {k(100, 106, 99, 105), k(107, 112, 106, 111), k(108, 113, 107, 112)}, {none, none, 0}, 3},
    {"inside bar, then a lower high and lower low", "Hikkake", {}, {k(100, 110, 95, 105), k(102, 108, 98, 104), k(101, 106, 96, 97)}, {none, none, 1}, 3},
    {"inside bar, then a higher high and higher low", "Hikkake", {}, {k(100, 110, 95, 105), k(102, 108, 98, 104), k(105, 109, 99, 108)}, {none, none, -1}, 3},
    {"the second high touches the first: no inside bar", "Hikkake", {}, {k(100, 110, 95, 105), k(102, 110, 98, 104), k(101, 106, 96, 97)}, {none, none, 0}, 3},
    {"each opens at the previous close", "IdenticalThreeCrows", {}, {k(110, 111, 99.5, 100), k(100, 100.5, 90.5, 91), k(91, 91.5, 81.5, 82)}, {none, none, 1}, 3},
    {"the third opens 1.5 above the close", "IdenticalThreeCrows", {}, {k(110, 111, 99.5, 100), k(100, 100.5, 90.5, 91), k(92.5, 93, 82.5, 83)}, {none, none, 0}, 3},
    {"a small third on the second's shoulder", "StalledPattern", {}, {kLongBull, k(105, 118, 104, 117.5), k(117.5, 119, 117, 118)}, {none, none, 1}, 3},
    {"the third body 1.4 of 4 is not small", "StalledPattern", {}, {kLongBull, k(105, 118, 104, 117.5), k(117.5, 119, 115, 118.9)}, {none, none, 0}, 3},
    {"closes 100 and 100.2 around a white candle", "StickSandwich", {}, {kLongBear, k(101, 108, 100.5, 107), k(108, 109, 99.8, 100.2)}, {none, none, 1}, 3},
    {"closes 1 apart", "StickSandwich", {}, {kLongBear, k(101, 108, 100.5, 107), k(108, 109, 100.5, 101)}, {none, none, 0}, 3},
    {"upside: closes at 106, inside the gap 105..107", "TasukiGap", {}, {k(100, 106, 99, 105), k(107, 113, 106, 112), k(111, 112, 105.5, 106)}, {none, none, 1}, 3},
    {"downside: closes at 99, inside the gap 98..100", "TasukiGap", {}, {k(105, 106, 99, 100), k(98, 99, 92, 93), k(94, 99.5, 93.5, 99)}, {none, none, -1}, 3},
    {"upside after a bearish candle: only the gap counts", "TasukiGap", {}, {k(105, 106, 99, 100), k(107, 113, 106, 112), k(111, 112, 105.5, 106)}, {none, none, 1}, 3},
    {"the gap is closed", "TasukiGap", {}, {k(100, 106, 99, 105), k(107, 113, 106, 112), k(111, 112, 104, 104.5)}, {none, none, 0}, 3},
    {"harami, then a close above 110", "ThreeInside", {}, {kLongBear, k(104, 107, 102, 106), k(106, 112, 105, 111)}, {none, none, 1}, 3},
    {"the third stays below the first open", "ThreeInside", {}, {kLongBear, k(104, 107, 102, 106), k(106, 109.5, 105, 109)}, {none, none, 0}, 3},
    {"engulfing, then a higher close", "ThreeOutside", {}, {k(104, 105, 101, 102), k(101.5, 106, 100, 104.5), k(104.5, 107, 104, 106)}, {none, none, 1}, 3},
    {"the third closes lower", "ThreeOutside", {}, {k(104, 105, 101, 102), k(101.5, 106, 100, 104.5), k(104.5, 105, 103, 104)}, {none, none, 0}, 3},
    {"three soldiers", "ThreeSoldiersOrCrows", {}, {k(100, 110.5, 99.5, 110), k(105, 115.5, 104.5, 115), k(110, 120.5, 109.5, 120)}, {none, none, 1}, 3},
    {"three crows", "ThreeSoldiersOrCrows", {}, {k(120, 120.5, 109.5, 110), k(115, 115.5, 104.5, 105), k(110, 110.5, 99.5, 100)}, {none, none, -1}, 3},
    {"the third upper shadow 2 is too long", "ThreeSoldiersOrCrows", {}, {k(100, 110.5, 99.5, 110), k(105, 115.5, 104.5, 115), k(110, 122, 109.5, 120)}, {none, none, 0}, 3},
    {"long lower shadow, smaller body with a higher low, small marubozu inside", "ThreeStarsInSouth", {}, {k(110, 110.5, 95, 100), k(104, 104.5, 97, 100.5), k(100, 100.1, 99, 99.1)}, {none, none, 1}, 3},
    {"the third upper shadow 0.5 of 1.5", "ThreeStarsInSouth", {}, {k(110, 110.5, 95, 100), k(104, 104.5, 97, 100.5), k(100, 100.5, 99, 99.1)}, {none, none, 0}, 3},
    {"the second never trades below the first close 100", "ThreeStarsInSouth", {}, {k(110, 110.5, 95, 100), k(104, 104.5, 100, 101), k(101.5, 101.6, 100.7, 100.8)}, {none, none, 0}, 3},
    {"the second's lower shadow 0.3 of 5 is very short", "ThreeStarsInSouth", {}, {k(110, 110.5, 95, 100), k(104, 104.5, 99.5, 99.8), k(100.5, 100.6, 99.7, 99.8)}, {none, none, 0}, 3},
    {"long down, pause, long up past the midpoint", "TowerTopBottom", {}, {kLongBear, k(101, 103, 100, 101.5), k(101, 109, 100.5, 108.5)}, {none, none, 1}, 3},
    {"long up, pause, long down", "TowerTopBottom", {}, {kLongBull, k(109, 110, 107, 108.5), k(109, 109.5, 101, 101.5)}, {none, none, -1}, 3},
    {"the third body 3.5 is too short", "TowerTopBottom", {}, {kLongBear, k(101, 103, 100, 101.5), k(101, 105, 100.5, 104.5)}, {none, none, 0}, 3},
    {"middle doji below both", "Tristar", {}, {k(105, 106, 104, 105), k(102, 103, 101, 102), k(104, 105, 103, 104)}, {none, none, 1}, 3},
    {"middle doji above both", "Tristar", {}, {k(105, 106, 104, 105), k(108, 109, 107, 108), k(106, 107, 105, 106)}, {none, none, -1}, 3},
    {"the third doji level with the middle one", "Tristar", {}, {k(105, 106, 104, 105), k(102, 103, 101, 102), k(102, 103, 101, 102)}, {none, none, 0}, 3},
    {"closes at 105 inside the first body", "TwoCrows", {}, {kLongBull, k(113, 114, 111, 112), k(112.5, 113, 104, 105)}, {none, none, 1}, 3},
    {"closes below the first body", "TwoCrows", {}, {kLongBull, k(113, 114, 111, 112), k(112.5, 113, 99, 99.5)}, {none, none, 0}, 3},
    {"harami with a lower low, then a small white body", "UniqueThreeRiver", {}, {kLongBear, k(106, 107, 96, 101), k(99, 100.5, 98.5, 99.5)}, {none, none, 1}, 3},
    {"the third closes above the second close", "UniqueThreeRiver", {}, {kLongBear, k(106, 107, 96, 101), k(99, 102, 98.5, 101.5)}, {none, none, 0}, 3},
    {"the gap stays open", "UpsideGapTwoCrows", {}, {kLongBull, k(113, 114.5, 111.5, 112.5), k(114, 115, 110.5, 111)}, {none, none, 1}, 3},
    {"the third closes the gap", "UpsideGapTwoCrows", {}, {kLongBull, k(113, 114.5, 111.5, 112.5), k(114, 115, 109, 109.5)}, {none, none, 0}, 3},
    // buying pressure 102 - 96 = 6 then 101 - 94 = 7; selling 104 - 102 = 2 then 102 - 101 = 1
    {"two lower closes, buying up, selling down", "TdDifferential", {}, {k(100, 105, 95, 104), k(103, 104, 96, 102), k(100, 102, 94, 101)}, {none, none, 1}, 3},
    {"selling pressure 2.5 grows", "TdDifferential", {}, {k(100, 105, 95, 104), k(103, 104, 96, 102), k(100, 103.5, 94, 101)}, {none, none, 0}, 3},
    {"inside bar, open inside, breaks the high", "TdTrap", {}, {k(100, 110, 90, 105), k(101, 108, 92, 103), k(102, 109, 99, 108)}, {none, none, 1}, 3},
    {"inside bar, open inside, breaks the low", "TdTrap", {}, {k(100, 110, 90, 105), k(101, 108, 92, 103), k(102, 104, 91, 93)}, {none, none, -1}, 3},
    {"opens above the inside bar", "TdTrap", {}, {k(100, 110, 90, 105), k(101, 108, 92, 103), k(109, 112, 100, 111)}, {none, none, 0}, 3},

    // ---- four and five candles
    {"the fourth engulfs the third's shadows", "ConcealingBabySwallow", {}, {k(110, 110, 100, 100), k(100, 100, 90, 90), k(88, 92, 85, 86), k(93, 93, 84, 84.5)}, {none, none, none, 1}, 4},
    {"the fourth opens below the third high", "ConcealingBabySwallow", {}, {k(110, 110, 100, 100), k(100, 100, 90, 90), k(88, 92, 85, 86), k(91, 93, 84, 84.5)}, {none, none, none, 0}, 4},
    {"nested inside bars, the second closing near its low 92, broken down", "HikkakeModified", {}, {k(100, 110, 90, 105), k(105, 108, 92, 94), k(96, 106, 94, 100), k(96, 105, 93, 94)}, {none, none, none, 1}, 4},
    {"nested inside bars, the second closing near its high 108, broken up", "HikkakeModified", {}, {k(100, 110, 90, 95), k(95, 108, 92, 106), k(104, 106, 94, 100), k(104, 107, 95, 106)}, {none, none, none, -1}, 4},
    {"the second closes mid-range (the third near its low does not count)", "HikkakeModified", {}, {k(100, 110, 90, 105), k(101, 108, 92, 103), k(103, 106, 94, 95), k(96, 105, 93, 94)}, {none, none, none, 0}, 4},
    {"three up, struck down below 100", "ThreeLineStrike", {}, {k(100, 106, 99, 105), k(103, 109, 102, 108), k(106, 112, 105, 111), k(112, 113, 98, 99)}, {none, none, none, 1}, 4},
    {"the strike closes above the first open", "ThreeLineStrike", {}, {k(100, 106, 99, 105), k(103, 109, 102, 108), k(106, 112, 105, 111), k(112, 113, 100, 101)}, {none, none, none, 0}, 4},
    {"gap down, two lower bars, closes in the gap 97..100", "Breakaway", {}, {kLongBear, k(97, 98, 94, 95), k(94, 96, 92, 93), k(92, 94, 90, 91), k(91, 99, 90.5, 98)}, {none, none, none, none, 1}, 5},
    {"closes at 96, short of the gap", "Breakaway", {}, {kLongBear, k(97, 98, 94, 95), k(94, 96, 92, 93), k(92, 94, 90, 91), k(91, 97, 90.5, 96)}, {none, none, none, none, 0}, 5},
    {"three small falling bodies, then a close above 110", "RisingThreeMethods", {}, {kLongBull, k(108, 109.5, 104.5, 107.5), k(107, 108, 103, 106.5), k(106, 107, 102, 105.5), k(106, 116.5, 105.5, 116)}, {none, none, none, none, 1}, 5},
    {"the last close 109.8 stays below 110", "RisingThreeMethods", {}, {kLongBull, k(108, 109.5, 104.5, 107.5), k(107, 108, 103, 106.5), k(106, 107, 102, 105.5), k(106, 110.5, 105.5, 109.8)}, {none, none, none, none, 0}, 5},
    {"three small rising bodies, then a close below 100", "FallingThreeMethods", {}, {kLongBear, k(102, 105.5, 100.5, 102.5), k(103, 107, 102, 103.5), k(104, 108, 103, 104.5), k(104, 104.5, 93.5, 94)}, {none, none, none, none, 1}, 5},
    {"the last close 100.2 stays above 100", "FallingThreeMethods", {}, {kLongBear, k(102, 105.5, 100.5, 102.5), k(103, 107, 102, 103.5), k(104, 108, 103, 104.5), k(104, 104.5, 99.5, 100.2)}, {none, none, none, none, 0}, 5},
    {"three lower black candles, a fourth with an upper shadow, a white close above 100", "LadderBottom", {}, {k(110, 111, 104, 105), k(106, 107, 100, 101), k(102, 103, 96, 97), k(98, 100, 95, 96), k(99, 102, 98.5, 101)}, {none, none, none, none, 1}, 5},
    {"the fourth upper shadow 0.2 is very short", "LadderBottom", {}, {k(110, 111, 104, 105), k(106, 107, 100, 101), k(102, 103, 96, 97), k(98, 98.2, 95, 96), k(99, 102, 98.5, 101)}, {none, none, none, none, 0}, 5},
    {"gap, three small falling bodies dipping into the first, close above 113", "MatHold", {}, {kLongBull, k(112, 113, 110.5, 111.5), k(110.5, 111.5, 108, 109.8), k(110.2, 111, 108, 109.5), k(110.5, 117, 110, 116.5)}, {none, none, none, none, 1}, 5},
    {"the last close 112.5 stays below the high 113", "MatHold", {}, {kLongBull, k(112, 113, 110.5, 111.5), k(110.5, 111.5, 108, 109.8), k(110.2, 111, 108, 109.5), k(110.5, 113.5, 110, 112.5)}, {none, none, none, none, 0}, 5},
    {"the fourth top 110.8 rises above the third's 110.5", "MatHold", {}, {kLongBull, k(112, 113, 110.5, 111.5), k(110.5, 111.5, 108, 109.8), k(110.8, 111.5, 108, 109.9), k(110.5, 117, 110, 116.5)}, {none, none, none, none, 0}, 5},
    {"the third body 110.5..111 stays above the first body", "MatHold", {}, {kLongBull, k(112, 113, 110.5, 111.5), k(111, 112, 109, 110.5), k(110.2, 111, 108, 109.5), k(110.5, 117, 110, 116.5)}, {none, none, none, none, 0}, 5},
    {"body 10 > mean 3.6, 10 of 11", "LongLine", {}, {k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 110.5, 99.5, 110)}, {none, none, none, none, 1}, 5},
    {"bearish", "LongLine", {}, {k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 103, 99, 102), k(110, 110.5, 99.5, 100)}, {none, none, none, none, -1}, 5},
    {"body 10 of range 20", "LongLine", {}, {k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 103, 99, 102), k(100, 115, 95, 110)}, {none, none, none, none, 0}, 5},
    {"body 1 < mean 3.4, shadows 0.5", "ShortLine", {}, {k(100, 105, 99, 104), k(100, 105, 99, 104), k(100, 105, 99, 104), k(100, 105, 99, 104), k(100, 101.5, 99.5, 101)}, {none, none, none, none, 1}, 5},
    {"upper shadow 1.5 > body 1", "ShortLine", {}, {k(100, 105, 99, 104), k(100, 105, 99, 104), k(100, 105, 99, 104), k(100, 105, 99, 104), k(100, 102.5, 99.5, 101)}, {none, none, none, none, 0}, 5},
    {"near the largest double: body 13 > mean 8.2 of bodies whose sum overflows", "LongLine", {}, {huge(2, 10, 1, 9), huge(2, 10, 1, 9), huge(2, 10, 1, 9), huge(2, 10, 1, 9), huge(1, 14, 1, 14)}, {none, none, none, none, 1}, 5},
    {"near the largest double: body 8 > mean 7.2 of bodies whose sum overflows", "ShortLine", {}, {huge(2, 10, 1, 9), huge(2, 10, 1, 9), huge(2, 10, 1, 9), huge(2, 10, 1, 9), huge(1, 9.5, 0.5, 9)}, {none, none, none, none, 0}, 5},
    {"flat highs 109..110 and lows 90..91, close above 110", "RectangleRange", {}, {k(100, 110, 90, 105), k(105, 109.5, 90.5, 95), k(95, 110, 91, 100), k(100, 109, 90, 102), k(102, 112, 101, 111)}, {none, none, none, none, 1}, 5},
    {"close below 90", "RectangleRange", {}, {k(100, 110, 90, 105), k(105, 109.5, 90.5, 95), k(95, 110, 91, 100), k(100, 109, 90, 102), k(102, 103, 88, 89)}, {none, none, none, none, -1}, 5},
    {"a high of 103 is out of line (7 > 5)", "RectangleRange", {}, {k(100, 110, 90, 105), k(105, 109.5, 90.5, 95), k(95, 110, 91, 100), k(100, 103, 90, 102), k(102, 112, 101, 111)}, {none, none, none, none, 0}, 5},

    // ---- parameterised
    // closes against the close 2 bars earlier: 9 < 10, 8 < 11, 7 < 9 (third), 6 < 8
    {"buy setup of 3 completes on the fifth bar", "TdSetup", {2, 3}, {k(10, 10, 10, 10), k(11, 11, 11, 11), k(9, 9, 9, 9), k(8, 8, 8, 8), k(7, 7, 7, 7), k(6, 6, 6, 6)}, {none, none, 0, 0, 1, 0}, 3},
    {"sell setup of 3", "TdSetup", {2, 3}, {k(1, 1, 1, 1), k(2, 2, 2, 2), k(3, 3, 3, 3), k(4, 4, 4, 4), k(5, 5, 5, 5)}, {none, none, 0, 0, -1}, 3},
    {"an equal close (9 = 9) breaks the run", "TdSetup", {2, 3}, {k(10, 10, 10, 10), k(11, 11, 11, 11), k(9, 9, 9, 9), k(8, 8, 8, 8), k(9, 9, 9, 9)}, {none, none, 0, 0, 0}, 3},
    // setup 9 < 10, 8 < 9 completes on bar 2; countdown closes <= the low a bar earlier: 8 <= 8.9, then 7.4 <= 7.5
    {"countdown from the setup's last bar", "TdCountdown", {1, 2, 1, 2}, {k(10, 10.5, 9.5, 10), k(9.5, 9.6, 8.9, 9), k(9, 9.1, 8, 8), k(8, 8.5, 7.5, 8.2), k(8.2, 8.3, 7, 7.4)}, {none, 0, 0, 0, 1}, 2},
    {"7.6 stays above the low 7.5", "TdCountdown", {1, 2, 1, 2}, {k(10, 10.5, 9.5, 10), k(9.5, 9.6, 8.9, 9), k(9, 9.1, 8, 8), k(8, 8.5, 7.5, 8.2), k(8.2, 8.3, 7, 7.6)}, {none, 0, 0, 0, 0}, 2},
    // counting from the setup's first bar: 9 <= 9.5 and 9 < 10; then 8 <= 8.9, 8 < 9 and 8 < 9 (the last counted)
    {"combo counts from the setup's first bar", "TdCombo", {1, 2, 1, 2}, {k(10, 10.5, 9.5, 10), k(9.5, 9.6, 8.9, 9), k(9, 9.1, 8, 8), k(8, 8.5, 7.5, 8.2), k(8.2, 8.3, 7, 7.4)}, {none, 0, 1, 0, 0}, 2},
    {"8.95 stays above the low 8.9", "TdCombo", {1, 2, 1, 2}, {k(10, 10.5, 9.5, 10), k(9.5, 9.6, 8.9, 9), k(9, 9.1, 8.95, 8.95)}, {none, 0, 0}, 2},
    {"3 lowest of 5, 3, 4; then 4 of 3, 4, 6; then 6 highest of 4, 6, 5", "TdDWave", {1}, {around(5), around(3), around(4), around(6), around(5)}, {none, none, 1, 0, -1}, 3},
    {"a tie is no wave end", "TdDWave", {1}, {around(5), around(3), around(3)}, {none, none, 0}, 3},
    {"low 1 below 4, 3 before and 2 after", "PivotReversal", {2, 1}, {around(5), around(4), around(2), around(3), around(1)}, {none, none, none, 1, 0}, 4},
    {"a lower low after it", "PivotReversal", {2, 1}, {around(5), around(4), around(2), around(1)}, {none, none, none, 0}, 4},
    {"high 7 above 6, 5 before and 6 after", "PivotReversal", {2, 1}, {around(5), around(4), around(6), around(5)}, {none, none, none, -1}, 4},
    // lines 10-11, 11-12, 12-13; 11.5 breaks nothing; 9.5 is below the bottoms 10, 11, 12 of the last three
    {"three white lines, then a black reversal", "ThreeLineBreak", {3}, {around(10), around(11), around(12), around(13), around(11.5), around(9.5)}, {none, 1, 1, 1, 0, -1}, 2},
    {"10.5 does not break the three lines", "ThreeLineBreak", {3}, {around(10), around(11), around(12), around(13), around(11.5), around(10.5)}, {none, 1, 1, 1, 0, 0}, 2},
    {"one-line break reverses below 12", "ThreeLineBreak", {1}, {around(10), around(11), around(12), around(13), around(11.5)}, {none, 1, 1, 1, -1}, 2},
    {"the third new high in a row", "NewPriceLines", {3}, {around(10), around(11), around(12), around(13), around(14), around(12)}, {none, 0, 0, 1, 0, 0}, 2},
    {"the third new low in a row", "NewPriceLines", {3}, {around(14), around(13), around(12), around(11)}, {none, 0, 0, -1}, 2},
    {"an equal high breaks the run", "NewPriceLines", {3}, {around(10), around(11), around(11), around(12)}, {none, 0, 0, 0}, 2},
    // tops 101, 103, 102, 101.5 (small bodies), then a window below the low 100
    {"rounded top, window down", "DumplingTop", {5}, {k(100.5, 102, 99.5, 101), k(102.5, 104, 101.5, 103), k(101.5, 103, 100.5, 102), k(101, 102.5, 100, 101.5), k(99, 99.5, 97, 97.5)}, {none, none, none, none, 1}, 5},
    {"high 100.5 leaves no window", "DumplingTop", {5}, {k(100.5, 102, 99.5, 101), k(102.5, 104, 101.5, 103), k(101.5, 103, 100.5, 102), k(101, 102.5, 100, 101.5), k(99, 100.5, 97, 97.5)}, {none, none, none, none, 0}, 5},
    {"a long body breaks the arch", "DumplingTop", {5}, {k(100.5, 102, 99.5, 101), k(101.5, 104, 101.5, 104), k(101.5, 103, 100.5, 102), k(101, 102.5, 100, 101.5), k(99, 99.5, 97, 97.5)}, {none, none, none, none, 0}, 5},
    // bottoms 100.5, 98.5, 99, 99.5, then a window above the high 101
    {"rounded bottom, window up", "FryPanBottom", {5}, {k(101, 102, 99.5, 100.5), k(99, 100, 97.5, 98.5), k(99.5, 100.5, 98, 99), k(100, 101, 98.5, 99.5), k(101.5, 104, 101.2, 103.5)}, {none, none, none, none, 1}, 5},
    {"low 100.8 leaves no window", "FryPanBottom", {5}, {k(101, 102, 99.5, 100.5), k(99, 100, 97.5, 98.5), k(99.5, 100.5, 98, 99), k(100, 101, 98.5, 99.5), k(101.5, 104, 100.8, 103.5)}, {none, none, none, none, 0}, 5},
};

// Runs every hand-built row through the shared checker, one row at a time.
TEST(Patterns, HandBuiltSequences) {
  for (const PatternCase& c : kCases) {
    // The trace joins type and reason so a failure names its row; without it, rows of the same
    // type could not be told apart.
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    // Type, parameters, candles, expected values and warm-up come from the row; the last two
    // arguments are the same for every row.
    check_sequence(c.type, c.params, c.candles, c.expected, c.warmup, 0, true);
  }
}

// Candles that fail validation must give no value and must not become the previous candle of the
// next valid bar.
TEST(Patterns, InvalidCandlesNeverEnterTheHistory) {
  // Open and close 10 lie between both extremes, so only the swapped high and low make this candle
  // invalid.
  const Candle invalid{0, 10, 9, 11, 10, 1};  // high < low
  // A consistent range 9 to 11 with a NaN close; the candle is refused on the NaN alone.
  const Candle nan_close{0, 10, 11, 9, std::nan(""), 1};
  // The fourth candle engulfs the first exactly as in the first Engulfing row. The 1 on the last
  // bar therefore shows that both invalid bars were skipped rather than taken as the previous
  // candle.
  check_sequence("Engulfing", {}, {k(104, 105, 101, 102), invalid, nan_close, k(101.5, 106, 100, 104.5)},
                 {none, none, none, 1}, 2);
  // Doji reads one candle, so a valid first bar would already give a value. The none on the
  // invalid bar shows that it was refused rather than still warming up.
  check_sequence("Doji", {}, {invalid, k(105, 110, 100, 105)}, {none, 1}, 1);
}

// Every parameterless pattern's warm-up: the number of candles it looks at.
TEST(Patterns, WarmUpsOfTheParameterlessPatterns) {
  // Warm-up mapped to the parameterless members that have it, from 1 for single-candle shapes up
  // to 8 for ThreeDrives. Each member is built with no parameters.
  const std::vector<std::pair<std::size_t, std::vector<const char*>>> table = {
      {1, {"Doji", "DragonflyDoji", "GravestoneDoji", "LongLeggedDoji", "Hammer", "HangingMan", "InvertedHammer",
           "ShootingStar", "Takuri", "Marubozu", "ClosingMarubozu", "OpeningMarubozu", "SpinningTop", "HighWave",
           "RickshawMan", "BeltHold"}},
      {2, {"Engulfing", "Harami", "HaramiCross", "DojiStar", "Counterattack", "HomingPigeon", "InNeck", "OnNeck",
           "Thrusting", "Kicking", "KickingByLength", "MatchingLow", "PiercingDarkCloud", "SeparatingLines", "Tweezer",
           "TdCamouflage", "TdClop", "TdClopwin", "TdOpen", "TdPropulsion"}},
      {3, {"AbandonedBaby", "AdvanceBlock", "DownsideGapThreeMethods", "EveningDojiStar", "GapSideBySideWhite",
           "Hikkake", "IdenticalThreeCrows", "MorningDojiStar", "MorningEveningStar", "StalledPattern",
           "StickSandwich", "TasukiGap", "ThreeInside", "ThreeOutside", "ThreeSoldiersOrCrows", "ThreeStarsInSouth",
           "TowerTopBottom", "Tristar", "TwoCrows", "UniqueThreeRiver", "UpsideGapThreeMethods", "UpsideGapTwoCrows",
           "TdDifferential", "TdTrap"}},
      {4, {"ConcealingBabySwallow", "HikkakeModified", "ThreeLineStrike", "DoubleTopBottom", "FlagPennant"}},
      {5, {"Breakaway", "FallingThreeMethods", "RisingThreeMethods", "LadderBottom", "MatHold", "LongLine", "ShortLine",
           "Abcd", "CupAndHandle", "RectangleRange", "Triangle", "Wedge"}},
      {6, {"Bat", "Butterfly", "Crab", "Cypher", "Gartley", "Shark", "HeadAndShoulders", "TripleTopBottom"}},
      {8, {"ThreeDrives"}},
  };
  // Tallies only the names in this table, so adding or removing a name here also changes the
  // expected total below.
  std::size_t count = 0;
  for (const auto& [warmup, names] : table)
    for (const char* name : names) {
      SCOPED_TRACE(name);
      // Built with an empty parameter list; a parameterless member that demanded parameters would
      // fail the ASSERT below.
      auto ind = make(name, {});
      ASSERT_TRUE(ind);
      // Compared with the table's warm-up. For the candle patterns this equals the number of
      // candles the hand-built rows above use.
      EXPECT_EQ(ind->warmup_period(), warmup);
      ++count;
    }
  // The groups hold 16, 20, 24, 5, 12, 8 and 1 names, which sum to 86.
  EXPECT_EQ(count, 86u);  // with the nine parameterised members, the 95 of the family
}

// Parameterised warm-ups: TdSetup lookback + 1, the countdowns max of the two lookbacks + 1, TdDWave
// 2n + 1, PivotReversal left + right + 1, ThreeLineBreak and NewPriceLines 2, the rounded turns n.
TEST(Patterns, WarmUpsOfTheParameterisedPatterns) {
  // Parameters and warm-ups for the nine parameterised members. In TdCombo {2, 9, 6, 13} the
  // larger of the first and third parameters, 6, plus 1 gives 7. TdDWave {3} gives 2 * 3 + 1 = 7.
  // PivotReversal {2, 3} gives 2 + 3 + 1 = 6.
  const struct {
    const char* type;
    std::vector<double> params;
    std::size_t warmup;
  } cases[] = {{"TdSetup", {4, 9}, 5},          {"TdCountdown", {4, 9, 2, 13}, 5}, {"TdCombo", {2, 9, 6, 13}, 7},
               {"TdDWave", {3}, 7},             {"PivotReversal", {2, 3}, 6},      {"ThreeLineBreak", {3}, 2},
               {"NewPriceLines", {8}, 2},       {"DumplingTop", {7}, 7},           {"FryPanBottom", {5}, 5}};
  // Each member is built and its warm-up checked on its own; the trace names the type.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto ind = make(c.type, c.params);
    ASSERT_TRUE(ind);
    // The same rules give the warm-ups used by the hand-built rows: TdCountdown {1, 2, 1, 2} has
    // max(1, 1) + 1 = 2, and TdSetup {2, 3} has 2 + 1 = 3.
    EXPECT_EQ(ind->warmup_period(), c.warmup);
  }
}

// One refused construction: a type, its parameters and the exact message the registry must return.
struct ErrorCase {
  const char* type;
  // Passed unchanged to create_indicator; a value such as 1e-300 checks how a fractional count is
  // read.
  std::vector<double> params;
  // Compared for exact equality, so any change of wording in a constructor's message breaks its
  // row.
  const char* message;
};

// A count of 1e-300 passes the registry's count check and reaches the constructor as 0.
const ErrorCase kErrorCases[] = {
    {"DumplingTop", {4}, "invalid period: dumpling top needs period >= 5"},
    {"DumplingTop", {1e-300}, "invalid period: dumpling top needs period >= 5"},
    {"DumplingTop", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"FryPanBottom", {4}, "invalid period: frying pan bottom needs period >= 5"},
    {"NewPriceLines", {1}, "invalid period: new price lines count must be >= 2"},
    {"TdSetup", {1e-300, 9}, "period must be greater than zero"},
    {"TdSetup", {4, 16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"TdCountdown", {4, 9, 1e-300, 13}, "period must be greater than zero"},
    {"TdCombo", {4, 9, 2, 1e-300}, "period must be greater than zero"},
    {"TdDWave", {1e-300}, "period must be greater than zero"},
    {"PivotReversal", {2, 1e-300}, "period must be greater than zero"},
    {"ThreeLineBreak", {1e-300}, "period must be greater than zero"},
};

// Each row must fail, and in a different way by member. For example, DumplingTop {1e-300} reports
// its own "period >= 5" rule, while TdSetup {1e-300, 9} reports the zero-period message.
TEST(Patterns, ConstructionErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    // Uses create_indicator directly rather than make, because make is used here only where
    // construction must succeed.
    Created made = create_indicator(c.type, c.params);
    // An ASSERT ends the whole test at the first row that unexpectedly builds, so later rows go
    // unchecked until that row is dealt with.
    ASSERT_FALSE(made);
    // Reached only after a failed construction, so error() is read only on a failed result.
    EXPECT_EQ(made.error().message, c.message);
  }
}

// The chart patterns that wait for swing pivots: their first value comes once the pivot list is full.
bool waits_for_pivots(std::string_view name) {
  // The fifteen swing members: the two at warm-up 4, the four chart shapes at 5, the eight at 6
  // and ThreeDrives at 8. Leaving one out would make the random-candle test demand a value from
  // its warm-up on.
  static const std::vector<std::string_view> names = {"Abcd", "Bat", "Butterfly", "Crab", "CupAndHandle", "Cypher",
                                                      "DoubleTopBottom", "FlagPennant", "Gartley", "HeadAndShoulders",
                                                      "Shark", "ThreeDrives", "Triangle", "TripleTopBottom", "Wedge"};
  // A linear search over fifteen names, called once per member.
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Over random candles every built pattern gives nothing before its warm-up, then (from the warm-up on,
// or from its first value for the swing patterns) a value on every valid candle, always -1, 0 or +1.
TEST(Patterns, SignalCodesOnRandomCandles) {
  // A fixed seed makes the 3000-bar walk the same on every run, so a failure repeats with the same
  // bar index.
  std::mt19937_64 gen(5);
  std::normal_distribution<double> step(0, 1);
  // Wick lengths in [0, 1) are added above the body and taken off below it.
  std::uniform_real_distribution<double> wick(0, 1);
  std::vector<Candle> bars;
  double x = 100;
  // 3000 bars give the swing members room to fill their pivot lists before the test requires at
  // least one value.
  for (int i = 0; i < 3000; ++i) {
    const double open = x;
    // Closes are clamped at 1, so every open is at least 1 and both body ends stay positive.
    x = std::max(1.0, x + step(gen));
    // Because min(open, close) is at least 1, the low's floor of 0.5 never rises above the body.
    // The result is low <= open, close <= high on every bar, so every candle is valid and must
    // give a value after warm-up.
    bars.push_back(Candle{i, open, std::max(open, x) + wick(gen), std::max(0.5, std::min(open, x) - wick(gen)), x, 1});
  }
  for (const TypeInfo& t : catalogue()) {
    // Only members of the pattern family for which is_built is true are run.
    if (t.family != Family::Patterns || !is_built(t.name)) continue;
    SCOPED_TRACE(std::string(t.name));
    auto ind = make(std::string(t.name).c_str(), testing::walk_params(t));
    ASSERT_TRUE(ind);
    // Read once before feeding, so the rule checked below uses the warm-up the member reported
    // when it was built.
    const std::size_t warmup = ind->warmup_period();
    // Swing members are allowed to stay silent past their warm-up until their first value. After
    // that, the same per-bar rule applies to them as to every other member.
    const bool swings = waits_for_pivots(t.name);
    bool started = false;
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const std::optional<double> v = testing::feed(*ind, bars[i]);
      // With warm-up 3, bars 0 and 1 must give nothing and every bar from index 2 on must give a
      // value. For a swing member that has started, i + 1 is already past the warm-up, so every
      // later bar must give a value.
      if (!swings || started) {
        ASSERT_EQ(v.has_value(), i + 1 >= warmup) << "bar " << i;
      } else if (v) {
        ASSERT_GE(i + 1, warmup) << "a value before the warm-up";
      }
      // Set after the checks, so a swing member's first value is judged by the warm-up branch and
      // its later values by the strict rule.
      started = started || v.has_value();
      if (v) {
        // Exact comparisons: a value such as 0.5 or -0.0001 fails, so codes must be whole.
        ASSERT_TRUE(*v == 0 || *v == 1 || *v == -1) << *v << " at bar " << i;
        nonzero += *v != 0;
      }
    }
    // Each member must give at least one value over the 3000 bars; a member that never fills its
    // history fails here.
    EXPECT_TRUE(started);
  }
}

// Extreme but valid candles (ranges that overflow to infinity, subnormal prices, negative prices) and
// invalid ones never crash a recogniser nor make it publish anything but a signal code.
TEST(Patterns, HostileCandlesGiveOnlySignalCodes) {
  // The largest finite double; a high of kMax over a low of -kMax gives a range that overflows to
  // infinity.
  constexpr double kMax = std::numeric_limits<double>::max();
  // The smallest positive subnormal, which makes ratios against such a range lose nearly all
  // precision.
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  // Fields run time, open, high, low, close, last. The rows hold an infinite range, a subnormal
  // candle, negative prices, a flat zero candle, a NaN open, a high below its low, a negative last
  // field and every field at kMax. The last three are invalid and the others valid but extreme.
  const Candle bars[] = {
      {0, 0, kMax, -kMax, kMax, 0},     {0, -kMax, kMax, -kMax, -kMax, 0}, {0, kTiny, kTiny, 0, 0, 0},
      {0, -5, -1, -9, -2, 1},           {0, 1e300, 1e308, 1e300, 1e307, 1}, {0, 0, 0, 0, 0, 0},
      {0, std::nan(""), 1, 0, 1, 1},    {0, 1, 0, 2, 1, 1},                  {0, 1, 2, 0, 1, -1},
      {0, kMax, kMax, kMax, kMax, kMax}};
  // Covers every built pattern, including the swing members, with the parameters the random test
  // uses.
  for (const TypeInfo& t : catalogue()) {
    if (t.family != Family::Patterns || !is_built(t.name)) continue;
    SCOPED_TRACE(std::string(t.name));
    auto ind = make(std::string(t.name).c_str(), testing::walk_params(t));
    ASSERT_TRUE(ind);
    // Twelve passes give 120 candles, longer than the largest warm-up of 8. Multi-candle patterns
    // thus compare extreme candles with one another in every order the cycle produces.
    for (int round = 0; round < 12; ++round)
      for (const Candle& c : bars) {
        // Giving no value is allowed on any bar here; only the content of a value is constrained.
        const std::optional<double> v = testing::feed(*ind, c);
        if (v) {
          // Exact comparisons again, so NaN and infinity both fail, since neither equals 0, 1 or
          // -1.
          ASSERT_TRUE(*v == 0 || *v == 1 || *v == -1) << *v;
        }
      }
  }
}

// Flat candles through the given prices: each price is a bar, and each bar confirms the swing before it
// when the moves are 5 % or more.
std::vector<Candle> path(const std::vector<double>& prices) {
  // Builds the price path that the swing tests feed, one candle per price.
  std::vector<Candle> bars;
  // Open, high, low and close are all the price, so the candle has no range and no body.
  for (double x : prices) bars.push_back(k(x, x, x, x));
  return bars;
}

// Swing members give nothing past their warm-up of 4 until their pivot list is full; then they
// give 0 on bars that confirm nothing.
TEST(Patterns, NothingUntilThePivotListIsFullThenZeroBetweenConfirmations) {
  // 102 is confirmed as a swing high by 90, 90 as a swing low by 100; 101 only extends the leg; 95.9
  // falls 5 % below it and confirms the third pivot: 102 and 101 are level (a double top); 96 confirms
  // nothing.
  check_sequence("DoubleTopBottom", {}, path({100, 102, 90, 100, 101, 95.9, 96}),
                 {none, none, none, none, none, -1, 0}, 4);
}

// One swing row: a price path and the signal it must give on its last bar. Earlier bars are not
// checked.
struct SwingCase {
  const char* why;
  const char* type;
  // The harmonic rows end 10 % away from D, more than the 5 % that confirms a swing. For example,
  // 121.4 * 1.1 = 133.54 for the bullish Gartley and 178.6 * 0.9 = 160.74 for its mirror.
  std::vector<double> prices;  // the last bar confirms the pattern's newest pivot
  // Compared with EXPECT_EQ, so it must be exactly 1, -1 or 0.
  double expected;             // on the last bar
};

// Harmonic legs from X = 100 and A = 200 (XA = 100); a leading 130 (or 120) makes the first pivot a low.
const SwingCase kSwingCases[] = {
    // AB/XA 0.618, BC/AB 0.618, CD/BC 54.99/38.19 = 1.44, AD/XA 0.786
    {"bullish Gartley", "Gartley", {130, 100, 200, 138.2, 176.39, 121.4, 133.54}, 1},
    {"bearish Gartley (the mirror)", "Gartley", {200, 100, 161.8, 123.61, 178.6, 160.74}, -1},
    {"AD/XA 0.9 (CD/BC 1.74)", "Gartley", {130, 100, 200, 138.2, 176.39, 110, 121}, 0},
    // AB/XA 0.45, BC/AB 0.8, CD/BC 79.6/36 = 2.21, AD/XA 0.886
    {"bullish bat", "Bat", {130, 100, 200, 155, 191, 111.4, 122.54}, 1},
    {"AD/XA 0.95", "Bat", {130, 100, 200, 155, 191, 105, 115.5}, 0},
    // AB/XA 0.786, BC/AB 0.618, CD/BC 96.97/48.57 = 2.0, AD/XA 1.27
    {"bullish butterfly", "Butterfly", {130, 100, 200, 121.4, 169.97, 73, 80.3}, 1},
    {"AD/XA 1.15", "Butterfly", {130, 100, 200, 121.4, 169.97, 85, 93.5}, 0},
    // AB/XA 0.5, BC/AB 0.884, CD/BC 156/44.2 = 3.53, AD/XA 1.618
    {"bullish crab", "Crab", {130, 100, 200, 150, 194.2, 38.2, 42.02}, 1},
    {"AD/XA 1.5", "Crab", {130, 100, 200, 150, 194.2, 50, 55}, 0},
    // AB/XA 1.3, BC/AB 1.8, CD/BC 204/234 = 0.87, AD/XA 1.0
    {"bullish shark", "Shark", {130, 100, 200, 70, 304, 100, 110}, 1},
    {"AD/XA 1.2", "Shark", {130, 100, 200, 70, 304, 80, 88}, 0},
    // AB/XA 0.5, (C - X)/XA 1.35, CD/(C - X) 106.11/135 = 0.786
    {"bullish cypher", "Cypher", {130, 100, 200, 150, 235, 128.89, 141.78}, 1},
    {"CD/(C - X) 0.93", "Cypher", {130, 100, 200, 150, 235, 110, 121}, 0},
    // BC/AB 0.618, CD/BC 1.618, CD/AB 1
    {"bullish AB = CD", "Abcd", {200, 150, 180.9, 130.9, 144}, 1},
    {"CD/AB 1.22", "Abcd", {200, 150, 180.9, 120, 132}, 0},
    // drives 100 -> 200, 130 -> 228, 159.4 -> 255.44: corrections 0.7 of each drive, drives 1.4 of each correction
    {"three drives to a top", "ThreeDrives", {150, 100, 200, 130, 228, 159.4, 255.44, 229.9}, -1},
    {"the third drive 1.175 of its correction", "ThreeDrives", {150, 100, 200, 130, 228, 159.4, 240, 216}, 0},
    {"tops 100, 101 (within 3.03)", "DoubleTopBottom", {100, 90, 101, 90.9}, -1},
    {"bottoms 90, 90.5", "DoubleTopBottom", {100, 90, 100, 90.5, 99.55}, 1},
    {"tops 100, 104 (4 > 3.12)", "DoubleTopBottom", {100, 90, 104, 93}, 0},
    {"tops 100, 101, 99.5", "TripleTopBottom", {100, 90, 101, 91, 99.5, 89}, -1},
    {"a third top at 105", "TripleTopBottom", {100, 90, 101, 91, 105, 94}, 0},
    {"shoulders 100, 101, head 110, neckline 90, 90.5", "HeadAndShoulders", {100, 90, 110, 90.5, 101, 90}, -1},
    {"inverse: shoulders 100, 99.5, head 90", "HeadAndShoulders", {120, 100, 110, 90, 110.5, 99.5, 110}, 1},
    {"a head of 100.5 is not above the right shoulder 101", "HeadAndShoulders", {100, 90, 100.5, 90.5, 101, 90}, 0},
    // rims 100, 101 around 80; the handle falls 7 of the cup's 21
    {"cup and handle", "CupAndHandle", {100, 80, 101, 94, 104}, 1},
    {"the handle falls 13, more than half the cup", "CupAndHandle", {100, 80, 101, 88, 97}, 0},
    // pole 100 -> 130, flag back to 120
    {"bull flag", "FlagPennant", {120, 100, 130, 120, 130}, 1},
    {"the flag gives back 18 of 30", "FlagPennant", {120, 100, 130, 112, 123.2}, 0},
    {"ascending: highs 100, 100.5, lows 90, 95", "Triangle", {100, 90, 100.5, 95, 100}, 1},
    {"descending: highs 110, 100, lows 90, 90.5", "Triangle", {110, 90, 100, 90.5, 99}, -1},
    {"symmetric, entered from below", "Triangle", {110, 90, 104, 95, 104}, 1},
    {"diverging lines", "Triangle", {100, 90, 110, 85, 95}, 0},
    // highs rise 5 a bar, lows 7 a bar
    {"rising wedge", "Wedge", {100, 90, 110, 104, 110}, -1},
    // highs fall 6 a bar, lows 2 a bar
    {"falling wedge", "Wedge", {120, 100, 108, 96, 104}, 1},
    {"a parallel channel", "Wedge", {100, 90, 110, 100, 106}, 0},
};

// Each row builds a fresh parameterless member, so no pivots carry over from one row to the next.
TEST(Patterns, ConstructedSwingSequences) {
  for (const SwingCase& c : kSwingCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    // Built with no parameters; the ratio tolerances the rows probe are the members' own.
    auto ind = make(c.type, {});
    ASSERT_TRUE(ind);
    // Holds only the latest value, because the rows state nothing about earlier bars.
    std::optional<double> v;
    // Every bar is fed, and each new value replaces the one before.
    for (const Candle& bar : path(c.prices)) v = testing::feed(*ind, bar);
    // The last bar must give a value; a path too short to fill the pivot list fails here instead
    // of comparing a missing value.
    ASSERT_TRUE(v.has_value());
    // Equality holds only for the exact code, so a near miss must give 0, not no value.
    EXPECT_EQ(*v, c.expected);
  }
}

}  // namespace
}  // namespace tarvel
