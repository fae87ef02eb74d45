// Validation of market-data records and the texts of CoreError.
#include "tarvel/records.hpp"
#include "tarvel/blocks/valid_runs.hpp"
#include "tarvel/candle_columns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvel {
namespace {

// Boundary doubles for the tables: quiet NaN, infinity, the largest finite value and the smallest
// positive subnormal, which probe each rule where > 0 or >= 0 changes its answer.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// Checks one validation outcome: nullopt expected means the record is valid; otherwise the error
// must be of `kind` and display as `prefix` + message.
void expect_outcome(const std::optional<CoreError>& got, CoreError::Kind kind, const std::string& prefix,
                    const std::optional<std::string>& expected) {
  // The text streamed after EXPECT_FALSE is built only when the expectation fails, that is only
  // when got holds an error, so this dereference never touches an empty optional.
  if (!expected) {
    EXPECT_FALSE(got.has_value()) << "unexpected error: " << got->display();
    return;
  }
  // ASSERT_TRUE returns from this helper alone, not from the calling test, so a missing error
  // skips the dereferences below and the caller's loop goes on to its next case.
  ASSERT_TRUE(got.has_value()) << "expected: " << *expected;
  EXPECT_EQ(got->kind, kind);
  EXPECT_EQ(got->message, *expected);
  // The caller passes the kind's prefix, so this pins display() as exactly that prefix followed by
  // the unchanged message.
  EXPECT_EQ(got->display(), prefix + *expected);
}

// ---------------------------------------------------------------------------------------------- Candle

constexpr const char* kCandleFinite = "open, high, low, close must all be finite";
// Each constant is the exact text validate reports for one rule; the tables compare it character
// for character, so a rewording must change both sides.
constexpr const char* kVolumeFinite = "volume must be finite";
constexpr const char* kVolumeSign = "volume must be non-negative";
constexpr const char* kHighLow = "high must be >= low";
constexpr const char* kHighBound = "high must be >= open and >= close";
constexpr const char* kLowBound = "low must be <= open and <= close";

// One row: the reason SCOPED_TRACE shows on failure, the record in the field order noted below,
// and the message of the first rule it breaks, or nullopt when it is valid.
struct CandleCase {
  const char* why;
  Candle candle;  // time, open, high, low, close, volume
  std::optional<std::string> error;
};

// The rows fix the order in which validate tries its rules: all four prices finite, then volume
// finite, then volume non-negative, then high >= low, then high above open and close, then low
// below them. For {0, 10, 8, 9, 9, NaN} high 8 is below low 9, yet the NaN volume is reported
// because volume is tried first.
TEST(CandleValidate, FirstViolatedRule) {
  // Row order matters beyond this loop: the first six rows are valid and the seventh, NaN open, is
  // the first invalid one, which the first(6) and first(7) checks below rely on.
  const std::vector<CandleCase> cases = {
      {"ordinary bar", {0, 10, 12, 9, 11, 100}, std::nullopt},
      {"flat bar with zero volume", {0, 5, 5, 5, 5, 0}, std::nullopt},
      {"negative zero volume is not negative", {0, 5, 5, 5, 5, -0.0}, std::nullopt},
      {"prices need not be positive", {0, -3, -1, -4, -2, 1}, std::nullopt},
      {"time is not checked", {std::numeric_limits<std::int64_t>::min(), 1, 1, 1, 1, 1}, std::nullopt},
      {"open and close on the extremes", {0, 9, 12, 9, 12, 1}, std::nullopt},
      {"NaN open", {0, kNan, 12, 9, 11, 1}, kCandleFinite},
      {"infinite high", {0, 10, kInf, 9, 11, 1}, kCandleFinite},
      {"minus infinite low", {0, 10, 12, -kInf, 11, 1}, kCandleFinite},
      {"NaN close", {0, 10, 12, 9, kNan, 1}, kCandleFinite},
      {"every price infinite", {0, kInf, kInf, kInf, kInf, 1}, kCandleFinite},
      {"every price minus infinite", {0, -kInf, -kInf, -kInf, -kInf, 1}, kCandleFinite},
      {"infinite open within finite extremes", {0, kInf, 12, 9, 11, 1}, kCandleFinite},
      {"the largest finite prices", {0, -1.7976931348623157e308, 1.7976931348623157e308, -1.7976931348623157e308,
                                     1.7976931348623157e308, 1.7976931348623157e308}, std::nullopt},
      {"prices are checked before volume", {0, kNan, 12, 9, 11, kNan}, kCandleFinite},
      {"NaN volume", {0, 10, 12, 9, 11, kNan}, kVolumeFinite},
      {"infinite volume", {0, 10, 12, 9, 11, kInf}, kVolumeFinite},
      {"volume rules come before price order", {0, 10, 8, 9, 9, kNan}, kVolumeFinite},
      {"tiny negative volume", {0, 10, 12, 9, 11, -1e-12}, kVolumeSign},
      {"negative volume before price order", {0, 10, 8, 9, 9, -1}, kVolumeSign},
      {"high below low", {0, 10, 8, 9, 9, 1}, kHighLow},
      {"high below low wins over open above high", {0, 20, 8, 9, 9, 1}, kHighLow},
      {"open above high", {0, 13, 12, 9, 11, 1}, kHighBound},
      {"close above high", {0, 10, 12, 9, 12.5, 1}, kHighBound},
      {"high bound before low bound", {0, 13, 12, 9, 8, 1}, kHighBound},
      {"open below low", {0, 8, 12, 9, 11, 1}, kLowBound},
      {"close below low", {0, 10, 12, 9, 8.99, 1}, kLowBound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // validate names the failed rule while is_valid_candle answers only yes or no; both must agree
    // on every row, including -0.0 volume and the largest finite prices.
    expect_outcome(validate(c.candle), CoreError::Kind::InvalidCandle, "invalid candle: ", c.error);
    // The branch-free check of the block loops gives the same answer.
    EXPECT_EQ(is_valid_candle(c.candle), !c.error.has_value());
  }
  // The validity a host marks once per block of columns: the same answer candle by candle; the block is
  // all valid only when every candle in it is.
  std::vector<Candle> candles;
  // The records in table order as one contiguous sequence, so index i of the columns matches row i
  // of cases.
  for (const auto& c : cases) candles.push_back(c.candle);
  // Each CandleColumns taken from this block is read before the next transpose call on it, so the
  // test never depends on an earlier result outliving a later call.
  CandleBlockColumns block(4);
  const CandleColumns columns = block.transpose(candles);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].why);
    // One flag per candle, 1 for a valid record and 0 otherwise.
    EXPECT_EQ(columns.valid[i], cases[i].error ? 0 : 1);
    const Candle back = columns.at(i);
    // Bytes are compared rather than values because NaN never equals itself and -0.0 equals 0.0,
    // so only memcmp shows that NaN and negative-zero fields come back unchanged.
    EXPECT_EQ(std::memcmp(&back, &candles[i], sizeof(Candle)), 0);
  }
  EXPECT_FALSE(columns.all_valid);
  // The six leading valid rows give a block marked valid; adding the seventh, NaN open, is enough
  // to clear the flag for the whole block.
  EXPECT_TRUE(block.transpose(std::span(candles).first(6)).all_valid);
  EXPECT_FALSE(block.transpose(std::span(candles).first(7)).all_valid);
  // Unmarked, a reader checks each candle itself: the same answers.
  CandleColumns unmarked = block.transpose(candles);
  // With valid cleared the columns carry no marks, so passes(i) has to check the candle's fields
  // itself instead of reading a flag.
  unmarked.valid = nullptr;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].why);
    EXPECT_EQ(unmarked.passes(i), !cases[i].error.has_value());
    // Offsetting each column pointer by i with a count of 1 makes all_candles_pass judge a run of
    // exactly one candle, the same record passes(i) judged.
    const bool one_passes = all_candles_pass(unmarked.open + i, unmarked.high + i, unmarked.low + i,
                                             unmarked.close + i, unmarked.volume + i, 1);
    EXPECT_EQ(one_passes, !cases[i].error.has_value());
  }
}

// ----------------------------------------------------------------------------------- Level, OrderBook

constexpr const char* kLevelPrice = "level price must be finite and positive";
// Levels and whole books share the InvalidOrderBook kind, so a bad level inside a book reports one
// of these level texts under the book's prefix.
constexpr const char* kLevelSize = "level size must be finite and non-negative";
constexpr const char* kBookEmpty = "order book must have at least one bid and one ask";
constexpr const char* kBidsOrder = "bids must be strictly descending in price";
constexpr const char* kAsksOrder = "asks must be strictly ascending in price";
constexpr const char* kCrossed = "order book must be uncrossed (best_bid < best_ask)";

struct LevelCase {
  const char* why;
  Level level;  // price, size
  std::optional<std::string> error;
};

// Price is tried first and must be finite and strictly above zero, so -0.0 and the negative
// subnormal fail while the positive subnormal passes; size must be finite and >= 0, so a -0.0 size
// passes. A level with both faults, {0, -1}, reports only the price.
TEST(LevelValidate, PriceThenSize) {
  const std::vector<LevelCase> cases = {
      {"ordinary level", {100, 2}, std::nullopt},
      {"zero size", {100, 0}, std::nullopt},
      {"negative zero size", {100, -0.0}, std::nullopt},
      {"positive subnormal price", {kTiny, 1}, std::nullopt},
      {"largest finite price", {kMax, 1}, std::nullopt},
      {"zero price", {0, 1}, kLevelPrice},
      {"negative zero price", {-0.0, 1}, kLevelPrice},
      {"negative price", {-1, 1}, kLevelPrice},
      {"negative subnormal price", {-kTiny, 1}, kLevelPrice},
      {"NaN price", {kNan, 1}, kLevelPrice},
      {"infinite price", {kInf, 1}, kLevelPrice},
      {"minus infinite price", {-kInf, 1}, kLevelPrice},
      {"price is checked before size", {0, -1}, kLevelPrice},
      {"negative size", {100, -1}, kLevelSize},
      {"NaN size", {100, kNan}, kLevelSize},
      {"infinite size", {100, kInf}, kLevelSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    expect_outcome(validate(c.level), CoreError::Kind::InvalidOrderBook, "invalid order book: ", c.error);
  }
}

// Bids and asks are each listed best first, so a valid book has bid prices falling and ask prices
// rising from the first entry on.
struct BookCase {
  const char* why;
  OrderBook book;  // bids best first, asks best first
  std::optional<std::string> error;
};

// The rows fix the rule order: neither side empty, then every level (all bids before any ask),
// then strictly descending bids, strictly ascending asks, and last best bid below best ask. Bids
// {99, -1} with ask {0, 1} report the bid's size, not the ask's price. std::nextafter(100.0, kInf)
// is the next double above 100, so a gap of one representable step already counts as uncrossed.
TEST(OrderBookValidate, FirstViolatedRule) {
  const std::vector<BookCase> cases = {
      {"one level a side", {{{99, 1}}, {{101, 1}}}, std::nullopt},
      {"several levels a side", {{{99, 1}, {98, 0}, {97, 5}}, {{101, 1}, {102, 2}}}, std::nullopt},
      {"touching but not crossed", {{{100, 1}}, {{std::nextafter(100.0, kInf), 1}}}, std::nullopt},
      {"no bids", {{}, {{101, 1}}}, kBookEmpty},
      {"no asks", {{{99, 1}}, {}}, kBookEmpty},
      {"empty book", {{}, {}}, kBookEmpty},
      {"emptiness is checked before levels", {{{99, -1}}, {}}, kBookEmpty},
      {"bad bid level", {{{99, 1}, {0, 1}}, {{101, 1}}}, kLevelPrice},
      {"bad ask level", {{{99, 1}}, {{101, 1}, {102, kNan}}}, kLevelSize},
      {"bids are checked before asks", {{{99, -1}}, {{0, 1}}}, kLevelSize},
      {"levels are checked before bid order", {{{98, 1}, {99, 1}}, {{0, 1}}}, kLevelPrice},
      {"equal bids", {{{99, 1}, {99, 2}}, {{101, 1}}}, kBidsOrder},
      {"ascending bids", {{{98, 1}, {99, 2}}, {{101, 1}}}, kBidsOrder},
      {"bid order is checked before ask order", {{{98, 1}, {99, 2}}, {{102, 1}, {101, 1}}}, kBidsOrder},
      {"equal asks", {{{99, 1}}, {{101, 1}, {101, 2}}}, kAsksOrder},
      {"descending asks", {{{99, 1}}, {{102, 1}, {101, 2}}}, kAsksOrder},
      {"ask order is checked before crossing", {{{105, 1}}, {{102, 1}, {101, 2}}}, kAsksOrder},
      {"best bid equals best ask", {{{100, 1}}, {{100, 1}}}, kCrossed},
      {"best bid above best ask", {{{101, 1}, {100, 1}}, {{100.5, 1}, {102, 1}}}, kCrossed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    expect_outcome(validate(c.book), CoreError::Kind::InvalidOrderBook, "invalid order book: ", c.error);
  }
}

// --------------------------------------------------------------------------------------- TradePrint

constexpr const char* kTradePrice = "trade price must be finite and positive";
constexpr const char* kTradeSize = "trade size must be finite and non-negative";

struct TradeCase {
  const char* why;
  TradePrint trade;  // price, size, side, timestamp
  std::optional<std::string> error;
};

// Same rules as a level: price finite and > 0 first, then size finite and >= 0. The timestamp is
// not checked, as -1 passing shows.
TEST(TradePrintValidate, PriceThenSize) {
  const std::vector<TradeCase> cases = {
      {"buy", {100, 1, TradeSide::Buy, 0}, std::nullopt},
      {"sell of zero size", {100, 0, TradeSide::Sell, 0}, std::nullopt},
      {"negative zero size", {100, -0.0, TradeSide::Sell, 0}, std::nullopt},
      {"timestamp is not checked", {100, 1, TradeSide::Buy, -1}, std::nullopt},
      {"positive subnormal price", {kTiny, 1, TradeSide::Buy, 0}, std::nullopt},
      {"zero price", {0, 1, TradeSide::Buy, 0}, kTradePrice},
      {"negative zero price", {-0.0, 1, TradeSide::Buy, 0}, kTradePrice},
      {"negative price", {-5, 1, TradeSide::Sell, 0}, kTradePrice},
      {"NaN price", {kNan, 1, TradeSide::Buy, 0}, kTradePrice},
      {"infinite price", {kInf, 1, TradeSide::Buy, 0}, kTradePrice},
      {"price is checked before size", {0, kNan, TradeSide::Buy, 0}, kTradePrice},
      {"negative size", {100, -1, TradeSide::Buy, 0}, kTradeSize},
      {"NaN size", {100, kNan, TradeSide::Sell, 0}, kTradeSize},
      {"infinite size", {100, kInf, TradeSide::Sell, 0}, kTradeSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    expect_outcome(validate(c.trade), CoreError::Kind::InvalidTrade, "invalid trade: ", c.error);
  }
}

// ---------------------------------------------------------------------------------- DerivativesTick

constexpr const char* kFunding = "funding_rate must be finite";
// Fields are grouped under three messages, so a failure tells which group broke, not which field.
constexpr const char* kPrices = "mark_price, index_price and futures_price must be finite and positive";
constexpr const char* kAmounts = "open interest, sizes, volumes and liquidations must be finite and non-negative";

// Passes every rule, as EachFieldAlone asserts first: funding is non-zero and every price and
// amount is positive, so changing one field leaves it the only possible fault. Values go in the
// member order of DerivativesTick.
DerivativesTick valid_tick() {
  return {0.0001, 100, 100.5, 101, 5000, 10, 12, 300, 280, 1, 2, 1700000000000};
}

// One double field: a pointer to member so one loop can write any field, the message a bad value
// there yields, and whether zero or negative finite values are allowed.
struct TickField {
  const char* name;
  double DerivativesTick::*field;
  const char* message;   // for a bad value in this field
  bool may_be_zero;      // zero (of either sign) passes
  bool may_be_negative;  // negative finite values pass
};

// Funding may be zero or negative, the three prices may be neither, and the amounts may be zero
// but not negative. The int64 timestamp is absent; RulesInOrder covers it.
const std::vector<TickField> kTickFields = {
    {"funding_rate", &DerivativesTick::funding_rate, kFunding, true, true},
    {"mark_price", &DerivativesTick::mark_price, kPrices, false, false},
    {"index_price", &DerivativesTick::index_price, kPrices, false, false},
    {"futures_price", &DerivativesTick::futures_price, kPrices, false, false},
    {"open_interest", &DerivativesTick::open_interest, kAmounts, true, false},
    {"long_size", &DerivativesTick::long_size, kAmounts, true, false},
    {"short_size", &DerivativesTick::short_size, kAmounts, true, false},
    {"taker_buy_volume", &DerivativesTick::taker_buy_volume, kAmounts, true, false},
    {"taker_sell_volume", &DerivativesTick::taker_sell_volume, kAmounts, true, false},
    {"long_liquidation", &DerivativesTick::long_liquidation, kAmounts, true, false},
    {"short_liquidation", &DerivativesTick::short_liquidation, kAmounts, true, false},
};

// Every field is tried with every value while the rest of the tick stays valid, so a failure can
// only come from the field just set.
TEST(DerivativesTickValidate, EachFieldAlone) {
  ASSERT_FALSE(validate(valid_tick()).has_value());
  struct Value {
    const char* label;
    double value;
    // Pass values are accepted in any field and Fail values in none; ZeroRule values pass only
    // where may_be_zero is set, SignRule values only where may_be_negative is.
    enum { Pass, Fail, ZeroRule, SignRule } rule;
  };
  const std::vector<Value> values = {
      {"NaN", kNan, Value::Fail},       {"+inf", kInf, Value::Fail},      {"-inf", -kInf, Value::Fail},
      {"zero", 0.0, Value::ZeroRule},   {"-0.0", -0.0, Value::ZeroRule},  {"-0.03", -0.03, Value::SignRule},
      {"-1e300", -1e300, Value::SignRule}, {"subnormal", kTiny, Value::Pass}, {"1e300", 1e300, Value::Pass},
  };
  for (const auto& f : kTickFields) {
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(f.name) + " = " + v.label);
      DerivativesTick d = valid_tick();
      d.*f.field = v.value;
      // Example: -0.03 in funding_rate is SignRule with may_be_negative set, so it passes; -0.0 in
      // mark_price is ZeroRule with may_be_zero clear, so the prices message is expected.
      bool passes = v.rule == Value::Pass || (v.rule == Value::ZeroRule && f.may_be_zero) ||
                    (v.rule == Value::SignRule && f.may_be_negative);
      expect_outcome(validate(d), CoreError::Kind::InvalidDerivativesTick, "invalid derivatives tick: ",
                     passes ? std::nullopt : std::optional<std::string>(f.message));
    }
  }
}

// Two fields are broken at once, so the reported message shows which group runs first: funding,
// then prices, then amounts.
TEST(DerivativesTickValidate, RulesInOrder) {
  struct Case {
    const char* why;
    std::vector<std::pair<double DerivativesTick::*, double>> changes;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"funding before prices",
       {{&DerivativesTick::funding_rate, kNan}, {&DerivativesTick::mark_price, 0}},
       kFunding},
      {"prices before amounts",
       {{&DerivativesTick::index_price, 0}, {&DerivativesTick::open_interest, kNan}},
       kPrices},
      {"timestamp is not checked", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    DerivativesTick d = valid_tick();
    // Set in every case: the row with no changes shows the lowest timestamp passes alone, and the
    // other rows show it never pre-empts a real fault.
    d.timestamp = std::numeric_limits<std::int64_t>::min();
    for (const auto& [field, value] : c.changes) d.*field = value;
    expect_outcome(validate(d), CoreError::Kind::InvalidDerivativesTick, "invalid derivatives tick: ",
                   c.error);
  }
}

// -------------------------------------------------------------------------------------- CoreError

TEST(CoreErrorDisplay, EveryVariant) {
  using K = CoreError::Kind;
  // zero_period, non_finite_input and zero_multiplier display fixed sentences with no kind prefix,
  // while every other kind prints its prefix before the message, even an empty one, as the last
  // row shows.
  struct Case {
    CoreError error;
    const char* text;
  };
  const std::vector<Case> cases = {
      {CoreError::zero_period(), "period must be greater than zero"},
      {CoreError::invalid_period("exceeds the limit"), "invalid period: exceeds the limit"},
      {CoreError::non_finite_input(), "input value must be finite (got NaN or infinity)"},
      {{K::InvalidCandle, "x"}, "invalid candle: x"},
      {{K::InvalidTick, "bad tick"}, "invalid tick: bad tick"},
      {CoreError::zero_multiplier(), "multiplier must be greater than zero"},
      {{K::InvalidOrderBook, "y"}, "invalid order book: y"},
      {{K::InvalidTrade, "z"}, "invalid trade: z"},
      {{K::InvalidDerivativesTick, "w"}, "invalid derivatives tick: w"},
      {{K::InvalidCrossSection, "no members"}, "invalid cross-section: no members"},
      {CoreError::invalid_parameter("k must be positive"), "invalid parameter: k must be positive"},
      {CoreError::invalid_parameter(""), "invalid parameter: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.display(), c.text);
  }
}

// ------------------------------------------------------------------------------------------ safe_mid

TEST(SafeMid, NeverOverflows) {
  // Every expected midpoint is exact in double arithmetic, so EXPECT_EQ needs no tolerance; -kMax
  // with kMax must give exactly 0.
  struct Case {
    double bid, ask, mid;
  };
  const std::vector<Case> cases = {
      {99, 101, 100},
      {0.5, 0.75, 0.625},
      {kMax, kMax, kMax},            // the plain sum would be infinite
      {kMax * 0.5, kMax, kMax * 0.75},
      {-kMax, kMax, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bid) + " / " + std::to_string(c.ask));
    EXPECT_EQ(safe_mid(c.bid, c.ask), c.mid);
  }
  // Checked with isnan because EXPECT_EQ fails even on a NaN result, NaN never comparing equal to
  // itself.
  EXPECT_TRUE(std::isnan(safe_mid(kNan, 1)));
}

}  // namespace
}  // namespace tarvel
