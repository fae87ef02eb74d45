// The block update of every built type against its update bar by bar: the same values, presence and
// named outputs, bit for bit, whatever the block size.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvel/blocks/valid_runs.hpp"
#include "tarvel/candle_columns.hpp"
#include "tarvel/registry.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The candles as columns, their validity marked as a host with many readers does, or left to the reader.
CandleColumns candle_columns(CandleBlockColumns& storage, std::span<const Candle> candles, bool marked) {
  CandleColumns c = storage.transpose(candles);
  if (!marked) {
    c.valid = nullptr;
    c.all_valid = false;
  }
  return c;
}

// Random bars with every kind of input, some of it missing or unusable: closes that are NaN or
// infinite, candles that fail their check, bars without prints, book, tick or reference, a book with an
// empty side, a reference that is NaN, and now and then a cross-section. Clean bars have only candles
// that pass their check, so that every block takes the loops for blocks of valid candles.
struct RandomBars {
  std::vector<Candle> candles;
  std::vector<double> closes;
  std::vector<std::vector<TradePrint>> trades;
  std::vector<OrderBook> books;
  std::vector<BookView> views;  // of books
  std::vector<DerivativesTick> ticks;
  std::vector<std::optional<double>> reference;
  std::vector<std::uint8_t> has_book, has_tick, has_cross_section;
  CrossSection cross_section{{{0.01, 100, true, false, true, true}, {-0.02, 50, false, true, false, false}}};
  std::vector<BarContext> contexts;
  mutable CandleBlockColumns columns;  // of the block a host hands over

  RandomBars(std::size_t n, unsigned seed, bool clean = false) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> step(0, 0.01);
    std::uniform_real_distribution<double> unit(0, 1);
    double close = 100;
    for (std::size_t i = 0; i < n; ++i) {
      const double open = close;
      // Long flat stretches now and then: constant windows take their own paths.
      if (unit(rng) > 0.1 || i < 50) close *= std::exp(step(rng));
      Candle c{static_cast<std::int64_t>(i) * 60'000, open, std::max(open, close) * (1 + 0.002 * unit(rng)),
               std::min(open, close) * (1 - 0.002 * unit(rng)), close, 100 + 900 * unit(rng)};
      const double r = clean ? 1.0 : unit(rng);
      if (r < 0.01) c.close = kNaN;
      else if (r < 0.015) c.close = kInf;
      else if (r < 0.025) std::swap(c.high, c.low);  // fails the candle check
      else if (r < 0.03) c.volume = -1;
      candles.push_back(c);
      std::vector<TradePrint> prints;
      const int count = static_cast<int>(unit(rng) * 4);
      for (int k = 0; k < count; ++k)
        prints.push_back({close * (1 + 0.001 * (unit(rng) - 0.5)), 1 + 5 * unit(rng),
                          unit(rng) < 0.5 ? TradeSide::Buy : TradeSide::Sell, static_cast<std::int64_t>(i * 10 + k)});
      trades.push_back(std::move(prints));
      OrderBook book{{{close * 0.999, 1 + unit(rng)}, {close * 0.998, 2 + unit(rng)}},
                     {{close * 1.001, 1 + unit(rng)}, {close * 1.002, 2 + unit(rng)}}};
      if (unit(rng) < 0.03) book.asks.clear();
      books.push_back(std::move(book));
      has_book.push_back(unit(rng) > 0.05);
      ticks.push_back({0.0001 * (unit(rng) - 0.5), close, close * 0.999, close * 1.001, 1e6 * (1 + unit(rng)),
                       500 * unit(rng), 400 * unit(rng), 30 * unit(rng), 20 * unit(rng), unit(rng), unit(rng),
                       static_cast<std::int64_t>(i)});
      if (unit(rng) < 0.02) ticks.back().mark_price = -1;  // fails its check
      has_tick.push_back(unit(rng) > 0.05);
      const double ref = unit(rng);
      reference.push_back(ref < 0.03 ? std::nullopt
                          : ref < 0.04 ? std::optional<double>(kNaN)
                                       : std::optional<double>(close * 0.5 + 10 + unit(rng)));
      has_cross_section.push_back(unit(rng) < 0.5);
    }
    for (const Candle& c : candles) closes.push_back(c.close);
    views.assign(books.begin(), books.end());
    contexts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      contexts.push_back({.reference_close = reference[i],
                          .derivatives = has_tick[i] ? &ticks[i] : nullptr,
                          .candle = candles[i],
                          .trades = trades[i],
                          .book = has_book[i] ? &views[i] : nullptr,
                          .cross_section = has_cross_section[i] ? &cross_section : nullptr});
  }

  // The block as a host hands it over, the candles' validity marked or not; valid until the next call.
  BarBlock block(std::size_t from, std::size_t size, bool marked = true) const {
    return {size, std::span(contexts).subspan(from, size),
            candle_columns(columns, std::span(candles).subspan(from, size), marked),
            std::span(closes).subspan(from, size)};
  }
};

// What an indicator gave over the bars: per bar its value, presence and named outputs. The outputs of
// bars without a value keep a marker nobody writes.
struct Published {
  std::vector<double> values;
  std::vector<std::uint8_t> present;
  std::vector<std::vector<double>> outputs;

  Published(std::size_t n, std::size_t output_count)
      : values(n), present(n), outputs(output_count, std::vector<double>(n, std::bit_cast<double>(0x7ff4dead0000beefULL))) {}
};

Published bar_by_bar(Indicator& ind, const RandomBars& bars, std::size_t output_count) {
  const std::size_t n = bars.candles.size();
  Published p(n, output_count);
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<double> v = ind.update(bars.contexts[i]);
    p.present[i] = v.has_value();
    p.values[i] = v ? *v : kNaN;
    if (!v) continue;
    const std::span<const Output> named = ind.outputs();
    for (std::size_t k = 0; k < output_count && k < named.size(); ++k) p.outputs[k][i] = named[k].value;
  }
  return p;
}

Published in_blocks(Indicator& ind, const RandomBars& bars, std::size_t output_count, std::size_t block,
                    bool marked = true) {
  const std::size_t n = bars.candles.size();
  Published p(n, output_count);
  std::vector<double*> columns(output_count);
  for (std::size_t from = 0; from < n; from += block) {
    const std::size_t size = std::min(block, n - from);
    for (std::size_t k = 0; k < output_count; ++k) columns[k] = p.outputs[k].data() + from;
    ind.update_block(bars.block(from, size, marked),
                     BlockOut{p.values.data() + from, p.present.data() + from, columns});
  }
  return p;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The first bar where two columns differ, for the failure message.
std::size_t first_difference(const std::vector<double>& a, const std::vector<double>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return i;
  return a.size();
}

// Type t with the parameters params, in blocks of 1, 7 and 4096 bars, the candles' validity marked by
// the host or not (and once without outputs asked for), against its update() bar by bar: values,
// presence and named outputs, bit for bit. What it gave bar by bar.
Published expect_blocks_as_bars(const TypeInfo& t, const std::vector<double>& params, const RandomBars& bars) {
  const std::size_t outputs = t.outputs.size();
  Created reference = create_indicator(t.name, params);
  EXPECT_TRUE(reference) << reference.error().display();
  if (!reference) return Published(0, 0);
  const Published want = bar_by_bar(**reference, bars, outputs);
  for (const auto& [block, marked] : {std::pair<std::size_t, bool>{1, true}, {7, true}, {4096, true}, {7, false},
                                      {4096, false}}) {
    SCOPED_TRACE("block of " + std::to_string(block) + (marked ? "" : ", validity unmarked"));
    Created made = create_indicator(t.name, params);
    EXPECT_TRUE(made);
    const Published got = in_blocks(**made, bars, outputs, block, marked);
    EXPECT_EQ(got.present, want.present);
    EXPECT_TRUE(same_bits(got.values, want.values)) << "bar " << first_difference(got.values, want.values);
    for (std::size_t k = 0; k < outputs; ++k)
      EXPECT_TRUE(same_bits(got.outputs[k], want.outputs[k]))
          << t.outputs[k] << ", bar " << first_difference(got.outputs[k], want.outputs[k]);
  }
  // Asked for no outputs, a multi-output type still gives the same primary values.
  if (outputs != 0) {
    Created made = create_indicator(t.name, params);
    EXPECT_TRUE(made);
    const Published got = in_blocks(**made, bars, 0, 4096);
    EXPECT_EQ(got.present, want.present);
    EXPECT_TRUE(same_bits(got.values, want.values)) << "bar " << first_difference(got.values, want.values);
  }
  return want;
}

TEST(BlockUpdate, EveryBuiltTypeGivesWhatItsBarUpdatesGive) {
  const RandomBars noisy(5000, 11);
  const RandomBars clean(5000, 12, true);
  std::size_t checked = 0;
  for (const TypeInfo& t : catalogue()) {
    if (!is_built(t.name)) continue;
    for (const RandomBars* set : {&noisy, &clean}) {
      SCOPED_TRACE(std::string(t.name) + (set == &clean ? ", valid candles only" : ""));
      const Published want = expect_blocks_as_bars(t, testing::walk_params(t), *set);
      EXPECT_TRUE(std::any_of(want.present.begin(), want.present.end(), [](std::uint8_t p) { return p != 0; }) ||
                  t.feed == Feed::CrossSection)
          << "no value at all: the comparison would prove little";
    }
    ++checked;
  }
  EXPECT_GT(checked, 400u);
}

// Closes near the largest double, where a change or an average overflows and the close loops must drop
// exactly what the hooks drop bar by bar (the RSI pair refuses a change, the MACD line and the bands
// give nothing on a bar, the Hilbert pipeline refuses a close), and where the loops that leave the checks
// out must hand over to those that keep them.
TEST(BlockUpdate, CloseLoopsNearTheLargestDouble) {
  RandomBars bars(4000, 29);
  const double big = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < bars.closes.size(); ++i) {
    double x = bars.closes[i];
    if (!std::isfinite(x)) continue;  // the unusable closes stay
    if (i % 61 == 30) x = 0.9 * big;
    if (i % 61 == 31) x = -0.9 * big;  // a change beyond the range of doubles
    if (i % 97 == 50) x = 1e150;
    if (i % 97 == 51) x = -1e150;
    if (i >= 2000 && i < 2100) x = (i % 2 == 0 ? 0.6 : -0.6) * big;  // every change overflows
    // Around the largest closes the loops take without checks: at 2^1000, just above it, and a stretch
    // whose changes leave the averages large for many bars after it.
    if (i % 89 == 40) x = 0x1p1000;
    if (i % 89 == 41) x = -std::nextafter(0x1p1000, kInf);
    if (i >= 3000 && i < 3040) x = (i % 2 == 0 ? 1.0 : -1.0) * 0x1p1000;
    bars.closes[i] = bars.candles[i].close = x;
  }
  for (const char* type : {"Rsi", "MacdIndicator", "MacdHistogram", "PpoHistogram", "BollingerBands", "Mama", "Fama"}) {
    SCOPED_TRACE(type);
    const TypeInfo* info = nullptr;
    for (const TypeInfo& t : catalogue())
      if (t.name == std::string_view(type)) info = &t;
    ASSERT_NE(info, nullptr);
    const Published want = expect_blocks_as_bars(*info, testing::walk_params(*info), bars);
    EXPECT_GT(std::count(want.present.begin(), want.present.end(), 1), 1000);
  }
}

// The own-loop types that take no period.
bool without_period(std::string_view type) {
  return type == "Obv" || type == "TrueRange" || type == "AvgPrice" || type == "MedianPrice" ||
         type == "TypicalPrice" || type == "WeightedClose";
}

// The types with loops of their own, over the lengths where those loops change path: windows shorter
// and longer than a block, and one beyond the longest segment the range loops take; blocks of several
// sizes. The closes include flat stretches and a stretch of zeros of either sign, where the extremes of
// a window tie and the newest must win as it does bar by bar, and a stretch where running sums must be
// re-summed early.
TEST(BlockUpdate, OwnLoopsOverEveryPath) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> step(0, 0.01);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Candle> candles;
  double close = 1;
  for (std::size_t i = 0; i < 12'000; ++i) {
    if (i % 3000 < 2000) close *= std::exp(step(rng));
    double x = close;
    if (i >= 6000 && i < 6200) x = unit(rng) < 0.5 ? 0.0 : -0.0;
    // Tiny noise with a spike now and then: when a spike leaves, the running moments have lost their
    // digits and are re-summed at once, off their regular rhythm.
    if (i >= 9000 && i < 10'000) x = 1 + 1e-9 * unit(rng) + (i % 97 == 0 ? 1e4 : 0);
    if (unit(rng) < 0.01) x = kNaN;
    candles.push_back({0, x, x, x, x, 1});
    if (unit(rng) < 0.3) {  // a real range; now and then a candle that fails its check
      candles.back().high = x * 1.001 + 1e-9;
      candles.back().low = unit(rng) < 0.02 ? x * 1.01 : x * 0.999 - 1e-9;
    }
    // Candles that fail their check on the first bar, on either side of the edges of blocks of 4096 and
    // of the chunks an unmarked block is checked in, and over a stretch of many chunks.
    const std::size_t in_block = i % 4096, in_chunk = i % kCheckedChunk;
    const bool chunk_edge = in_block < 1024 && (in_chunk == 0 || in_chunk + 1 == kCheckedChunk);
    if (i == 0 || (i < 8192 && (in_block == 0 || in_block == 4095 || chunk_edge)) || (i >= 10'100 && i < 10'700))
      candles.back().volume = -1;
  }
  std::vector<double> closes;
  std::vector<BarContext> contexts;
  for (const Candle& c : candles) closes.push_back(c.close);
  for (const Candle& c : candles) contexts.push_back({.candle = c});
  const std::size_t n = candles.size();
  CandleBlockColumns storage;
  const auto block_of = [&](std::size_t from, std::size_t size, bool marked = true) {
    return BarBlock{size, std::span(contexts).subspan(from, size),
                    candle_columns(storage, std::span(candles).subspan(from, size), marked),
                    std::span(closes).subspan(from, size)};
  };
  for (const char* type : {"Sma", "Ema", "Atr", "MidPoint", "MidPrice", "WilliamsR", "Stochastic", "LinearRegression",
                           "LinRegSlope", "LinRegIntercept", "LinRegAngle", "Tsf", "Variance", "StdDev", "Dema",
                           "Tema", "T3", "Trima", "Wma", "Mfi", "Kama", "Obv", "TrueRange", "AvgPrice", "MedianPrice",
                           "TypicalPrice", "WeightedClose", "Rsi", "MacdIndicator", "MacdHistogram", "PpoHistogram",
                           "BollingerBands", "Mama", "Fama", "Natr"}) {
    const std::string_view name(type);
    std::size_t output_count = 0;
    for (const TypeInfo& t : catalogue())
      if (t.name == name) output_count = t.outputs.size();
    for (const double period : {1.0, 2.0, 13.0, 300.0, 4097.0, 5000.0}) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(period));
      std::vector<double> params{period};
      if (name == "Stochastic") params.push_back(3);  // and a %D of 3
      if (name == "T3") params.push_back(0.7);        // and a volume factor
      if (name == "Kama") params.insert(params.end(), {2, 30});  // fast and slow
      if (name == "BollingerBands") params.push_back(2);         // two deviations
      // The period as the fast average, a slower one and a signal of 9 (or of the period itself).
      if (name == "MacdIndicator" || name == "MacdHistogram" || name == "PpoHistogram")
        params.insert(params.end(), {2 * period + 1, period == 13.0 ? 9 : period});
      if (without_period(type)) {
        if (period != 1.0) continue;
        params.clear();
      }
      if (name == "Mama" || name == "Fama") {  // fast and slow limits, no period
        if (period != 1.0) continue;
        params = {0.5, 0.05};
      }
      Created reference = create_indicator(type, params);
      if (!reference && period == 1.0) continue;  // a regression needs two points
      ASSERT_TRUE(reference);
      std::vector<double> want(n);
      std::vector<std::uint8_t> want_present(n);
      std::vector<std::vector<double>> want_outputs(output_count, std::vector<double>(n, kNaN));
      for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> v = (*reference)->update(contexts[i]);
        want_present[i] = v.has_value();
        want[i] = v ? *v : kNaN;
        if (v)
          for (std::size_t k = 0; k < output_count; ++k) want_outputs[k][i] = (*reference)->outputs()[k].value;
      }
      for (const auto& [block, marked] : {std::pair<std::size_t, bool>{1, true}, {7, true}, {64, true}, {1000, true},
                                          {4096, true}, {7, false}, {1000, false}, {4096, false}}) {
        SCOPED_TRACE("block of " + std::to_string(block) + (marked ? "" : ", validity unmarked"));
        Created made = create_indicator(type, params);
        std::vector<double> got(n);
        std::vector<std::uint8_t> got_present(n);
        std::vector<std::vector<double>> got_outputs(output_count, std::vector<double>(n, kNaN));
        std::vector<double*> columns(output_count);
        for (std::size_t from = 0; from < n; from += block) {
          const std::size_t size = std::min(block, n - from);
          for (std::size_t k = 0; k < output_count; ++k) columns[k] = got_outputs[k].data() + from;
          (*made)->update_block(block_of(from, size, marked),
                                BlockOut{got.data() + from, got_present.data() + from, columns});
        }
        EXPECT_EQ(got_present, want_present);
        EXPECT_TRUE(same_bits(got, want)) << "bar " << first_difference(got, want);
        for (std::size_t k = 0; k < output_count; ++k)
          EXPECT_TRUE(same_bits(got_outputs[k], want_outputs[k])) << "output " << k << ", bar "
                                                                  << first_difference(got_outputs[k], want_outputs[k]);
        // After a block, outputs() tells the last bar with a value, as after update().
        if (output_count != 0) {
          ASSERT_EQ((*made)->outputs().size(), (*reference)->outputs().size());
          for (std::size_t k = 0; k < output_count; ++k)
            EXPECT_EQ((*made)->outputs()[k].value, (*reference)->outputs()[k].value);
        }
      }
      // Blocks and single bars may follow each other on one indicator.
      Created mixed = create_indicator(type, params);
      std::vector<double> got(n);
      std::vector<std::uint8_t> got_present(n);
      for (std::size_t from = 0; from < n;) {
        if ((from / 500) % 2 == 1) {
          const std::optional<double> v = (*mixed)->update(contexts[from]);
          got_present[from] = v.has_value();
          got[from] = v ? *v : kNaN;
          ++from;
          continue;
        }
        const std::size_t size = std::min<std::size_t>(500, n - from);
        (*mixed)->update_block(block_of(from, size), BlockOut{got.data() + from, got_present.data() + from});
        from += size;
      }
      EXPECT_EQ(got_present, want_present);
      EXPECT_TRUE(same_bits(got, want)) << "bar " << first_difference(got, want);
    }
  }
}

// A host may give only the part an indicator reads; the adapters that read closes or candles say so.
TEST(BlockUpdate, CloseAndCandleTypesAskForTheirColumnOnly) {
  Created sma = create_indicator("Sma", std::vector<double>{3});
  Created atr = create_indicator("Atr", std::vector<double>{3});
  Created spread = create_indicator("Microprice", std::vector<double>{});
  ASSERT_TRUE(sma && atr);
  EXPECT_EQ((*sma)->block_feed(), BlockFeed::Closes);
  EXPECT_EQ((*atr)->block_feed(), BlockFeed::Candles);
  ASSERT_TRUE(spread);
  EXPECT_EQ((*spread)->block_feed(), BlockFeed::Bars);

  const std::vector<double> closes = {1, 2, kNaN, 3, 4, 5};
  std::vector<double> values(closes.size());
  std::vector<std::uint8_t> present(closes.size());
  (*sma)->update_block(BarBlock{.size = closes.size(), .closes = closes}, BlockOut{values.data(), present.data()});
  EXPECT_EQ(present, (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(values[3], 2.0);
  EXPECT_EQ(values[5], 4.0);
}

}  // namespace
}  // namespace tarvel
