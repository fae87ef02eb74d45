// Lookup by name, aliases, parameter reading and its messages, construction errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Collapses a creation result to one string, "built" on success and the error's display text
// otherwise, so a single comparison checks either outcome.
std::string message_of(const Created& c) { return c ? "built" : c.error().display(); }

// feed_of answers only for exact canonical names: aliases, other letter case, a trailing space, a
// prefix and the empty name all give nullopt.
TEST(Registry, FeedOfCanonicalNamesOnly) {
  struct Case {
    const char* name;
    std::optional<Feed> expected;
  };
  const Case cases[] = {
      {"Sma", Feed::Kline},
      {"Vpin", Feed::Trade},
      {"Microprice", Feed::Orderbook},
      {"EffectiveSpread", Feed::TradeQuote},
      {"FundingRate", Feed::Derivatives},
      {"Trin", Feed::CrossSection},
      {"Bollinger", std::nullopt},  // aliases have no feed of their own
      {"Macd", std::nullopt},
      {"sma", std::nullopt},  // case-sensitive
      {"SMA", std::nullopt},
      {"", std::nullopt},
      {"S", std::nullopt},
      {"Sma ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(feed_of(c.name), c.expected);
  }
}

// The parameter 5 is not what fails, so the error must be UnknownType carrying the name exactly as
// given and an empty third field, shown as the prefix plus that name.
TEST(Registry, UnknownNames) {
  for (const char* name : {"sma", "SMA", "Smaa", "", "Bollinger ", "ThisNameIsFarTooLongForAnyType"}) {
    SCOPED_TRACE(name);
    const Created c = create_indicator(name, std::vector<double>{5});
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), (FactoryError{FactoryError::Kind::UnknownType, name, ""}));
    EXPECT_EQ(c.error().display(), std::string("unknown indicator type: ") + name);
  }
}

// Every catalogue entry that is_built rejects must be refused as unknown; kMaxParams copies of 3
// keep a missing parameter from being the reason.
TEST(Registry, TypesNotYetBuiltAreUnknown) {
  for (const TypeInfo& t : catalogue()) {
    if (is_built(t.name)) continue;
    SCOPED_TRACE(t.name);
    const Created c = create_indicator(t.name, std::vector<double>(kMaxParams, 3));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().kind, FactoryError::Kind::UnknownType);
  }
}

// An alias resolves to its canonical name, and a canonical name comes back unchanged.
TEST(Registry, AliasesActAsTheirCanonicalType) {
  EXPECT_EQ(resolve_alias("Bollinger"), "BollingerBands");
  EXPECT_EQ(resolve_alias("Macd"), "MacdIndicator");
  EXPECT_EQ(resolve_alias("Sma"), "Sma");
  struct Case {
    const char* alias;
    const char* canonical;
    std::vector<double> params;
  };
  const Case cases[] = {
      {"Bollinger", "BollingerBands", {20, 2}},
      {"Bollinger", "BollingerBands", {}},
      {"Macd", "MacdIndicator", {12, 26, 9}},
      {"Macd", "MacdIndicator", {12, 2.5, 9}},
  };
  // An alias and its canonical name must succeed or fail together; on success the warm-ups match,
  // on failure the whole errors match and name the canonical type.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alias) + " " + ::testing::PrintToString(c.params));
    const Created via_alias = create_indicator(c.alias, c.params);
    const Created direct = create_indicator(c.canonical, c.params);
    ASSERT_EQ(bool(via_alias), bool(direct));
    if (via_alias) {
      EXPECT_EQ((*via_alias)->warmup_period(), (*direct)->warmup_period());
    } else {
      EXPECT_EQ(via_alias.error(), direct.error());  // messages name the canonical type
      EXPECT_EQ(via_alias.error().type_name, c.canonical);
    }
  }
}

// By these messages each signature letter reads one parameter: C needs a positive integer, S an
// i32, U a u32, R only finiteness. Missing is reported first, then non-finite, then the letter's
// range; parameters are numbered from 0 and a bad value is printed with format_number.
TEST(Registry, ParameterMessages) {
  const std::string tiny_negative = "-0." + std::string(299, '0') + "1";  // -1e-300
  struct Case {
    const char* signature;
    std::vector<double> params;
    std::string expected;
  };
  const Case cases[] = {
      {"C", {}, "missing parameter #0"},
      {"CC", {5}, "missing parameter #1"},
      {"C", {kNaN}, "parameter #0 must be finite"},
      {"R", {kInf}, "parameter #0 must be finite"},
      {"S", {-kInf}, "parameter #0 must be finite"},
      {"U", {kNaN}, "parameter #0 must be finite"},
      {"CR", {5, kNaN}, "parameter #1 must be finite"},
      {"C", {2.5}, "parameter #0 must be a positive integer, got 2.5"},
      {"C", {0}, "parameter #0 must be a positive integer, got 0"},
      {"C", {-5}, "parameter #0 must be a positive integer, got -5"},
      {"C", {-0.0}, "parameter #0 must be a positive integer, got -0"},
      {"C", {1e-7}, "parameter #0 must be a positive integer, got 0.0000001"},
      {"C", {1.0000000000000004}, "parameter #0 must be a positive integer, got 1.0000000000000004"},  // 2 ulps off
      {"CC", {3, 1.5}, "parameter #1 must be a positive integer, got 1.5"},
      {"S", {2147483648.0}, "parameter #0 must be an i32, got 2147483648"},
      {"S", {-2147483649.0}, "parameter #0 must be an i32, got -2147483649"},
      {"S", {0.5}, "parameter #0 must be an i32, got 0.5"},
      {"U", {-1}, "parameter #0 must be a u32, got -1"},
      {"U", {4294967296.0}, "parameter #0 must be a u32, got 4294967296"},
      {"U", {-1e-300}, "parameter #0 must be a u32, got " + tiny_negative},  // negative, however small
      {"RRRRRRRR", {1, 2, 3, 4, 5, 6, 7}, "missing parameter #7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signature) + " " + ::testing::PrintToString(c.params));
    const auto r = read_parameters(c.signature, c.params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.expected);
  }
}

// Counts round to a nearby integer within a tolerance: one ulp above 1 reads as 1, while two ulps
// are refused in ParameterMessages. 1e-300 reads as count 0 here; refusing a zero period is left
// to the indicator, as Sma {1e-300} shows in CreationMessagesAsTheUserSeesThem. Counts too large
// saturate at the size_t maximum.
TEST(Registry, ParameterConversions) {
  constexpr auto kSizeMax = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* why;
    const char* signature;
    std::vector<double> params;
    ParamValue expected;  // of parameter #0
  };
  const Case cases[] = {
      {"the double nearest 20.0000000000000001 is 20", "C", {20.0000000000000001}, {.count = 20}},
      {"within the tolerance of its integer part 0", "C", {1e-300}, {.count = 0}},
      {"one ulp above 1 is within the tolerance", "C", {1.0000000000000002}, {.count = 1}},
      {"counts saturate", "C", {1e300}, {.count = kSizeMax}},
      {"extra parameters are ignored", "C", {3, 99, kNaN}, {.count = 3}},
      {"reals pass unchanged", "R", {-1e-300}, {.real = -1e-300}},
      {"lowest i32", "S", {-2147483648.0}, {.i32 = INT32_MIN}},
      {"highest i32", "S", {2147483647.0}, {.i32 = INT32_MAX}},
      {"negative zero is not negative", "U", {-0.0}, {.u32 = 0}},
      {"highest u32", "U", {4294967295.0}, {.u32 = UINT32_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = read_parameters(c.signature, c.params);
    ASSERT_TRUE(r) << r.error();
    const ParamValue& p = (*r)[0];
    EXPECT_EQ(p.count, c.expected.count);
    EXPECT_EQ(p.real, c.expected.real);
    EXPECT_EQ(p.i32, c.expected.i32);
    EXPECT_EQ(p.u32, c.expected.u32);
  }
  // An empty signature reads nothing, so it succeeds whatever follows, even NaN.
  EXPECT_TRUE(read_parameters("", {}));
  EXPECT_TRUE(read_parameters("", std::vector<double>{kNaN, 1}));
}

// No exponent is ever used: 1e21 prints all its zeros, the smallest subnormal 323 zeros after the
// point, and -0.0 keeps its sign.
TEST(Registry, NumbersPrintShortestWithoutExponent) {
  struct Case {
    double x;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {-3, "-3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {4294967296.0, "4294967296"},
      {1.0000000000000004, "1.0000000000000004"},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(format_number(c.x), c.expected);
  }
}

// User-facing text is "invalid parameters for indicator <name>: " followed by either the reader's
// message or the constructor's error display. Sma {1e-300} passes the reader as count 0 and is
// refused by the constructor; extra parameters and a value whose nearest double is 20 still build.
TEST(Registry, CreationMessagesAsTheUserSeesThem) {
  struct Case {
    const char* name;
    std::vector<double> params;
    std::string expected;
  };
  // The constructor's period-limit text, as it appears after the indicator prefix.
  const std::string max_text = "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)";
  const Case cases[] = {
      {"sma", {20}, "unknown indicator type: sma"},
      {"Sma", {}, "invalid parameters for indicator Sma: missing parameter #0"},
      {"Sma", {2.5}, "invalid parameters for indicator Sma: parameter #0 must be a positive integer, got 2.5"},
      {"Sma", {0}, "invalid parameters for indicator Sma: parameter #0 must be a positive integer, got 0"},
      {"Sma", {-5}, "invalid parameters for indicator Sma: parameter #0 must be a positive integer, got -5"},
      {"Sma", {kNaN}, "invalid parameters for indicator Sma: parameter #0 must be finite"},
      {"Sma", {1e-300}, "invalid parameters for indicator Sma: period must be greater than zero"},
      // A conventional value in the catalogue (Atr's period 14, Alma's offset 0.85) is never applied.
      {"Atr", {}, "invalid parameters for indicator Atr: missing parameter #0"},
      {"Atr", {1e-300}, "invalid parameters for indicator Atr: period must be greater than zero"},
      {"Alma", {9}, "invalid parameters for indicator Alma: missing parameter #1"},
      {"Ema", {16777217}, "invalid parameters for indicator Ema: " + max_text},
      {"Sma", {1e300}, "invalid parameters for indicator Sma: " + max_text},
      {"Sma", {20, 99}, "built"},
      {"Sma", {20.0000000000000001}, "built"},
      {"Ema", {16777216}, "built"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(c.params));
    EXPECT_EQ(message_of(create_indicator(c.name, c.params)), c.expected);
  }
}

TEST(Registry, LargestPeriodIsAccepted) {
  // 16777216 is accepted and Sma's warm-up equals it; one more is refused with the period-limit
  // text.
  const Created sma = create_indicator("Sma", std::vector<double>{16777216});
  ASSERT_TRUE(sma) << sma.error().display();
  EXPECT_EQ((*sma)->warmup_period(), 16777216u);
  EXPECT_EQ(message_of(create_indicator("Sma", std::vector<double>{16777217})),
            "invalid parameters for indicator Sma: invalid period: period exceeds the maximum supported window "
            "length (see MAX_PERIOD)");
}

}  // namespace
}  // namespace tarvel
