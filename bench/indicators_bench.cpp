// Update cost of every built indicator: each type, built with default parameters (4 for counts, 0.5 for
// reals, 0 signed, 1 unsigned; a few types have their own), runs over 1e6 synthetic bars through its block
// update, 4096 bars at a time. The counter "update" is the time per bar (ns).
//
//   tarvel_indicators_bench [--benchmark_filter=Kama] [--benchmark_min_time=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/candle_columns.hpp"
#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"
#include "support.hpp"  // walk_params, shared with the catalogue test

namespace {

using namespace tarvel;

constexpr std::size_t kBars = 1'000'000;
constexpr std::size_t kPool = 1024;  // distinct trade lists, books and ticks, reused in turn

// A random walk of valid candles with every optional input present.
struct Bars {
  std::vector<Candle> candles;
  std::vector<double> closes;
  std::vector<double> reference;
  std::vector<std::vector<TradePrint>> trades;
  std::vector<OrderBook> books;
  std::vector<BookView> views;  // of books
  std::vector<DerivativesTick> ticks;
  CrossSection cross_section{{{0.01, 100, true, false, true, true}, {-0.02, 50, false, true, false, false}}};

  Bars() {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> step(0, 0.001);
    std::uniform_real_distribution<double> unit(0, 1);
    double close = 100;
    candles.reserve(kBars);
    reference.reserve(kBars);
    for (std::size_t i = 0; i < kBars; ++i) {
      const double open = close;
      close *= std::exp(step(rng));
      const double high = std::max(open, close) * (1 + 0.001 * unit(rng));
      const double low = std::min(open, close) * (1 - 0.001 * unit(rng));
      candles.push_back({static_cast<std::int64_t>(i) * 60'000, open, high, low, close, 100 + 900 * unit(rng)});
      reference.push_back(close * 0.5 + 10 + unit(rng));
      closes.push_back(close);
    }
    for (std::size_t i = 0; i < kPool; ++i) {
      const double mid = candles[i].close;
      trades.push_back({{mid - 0.01, 2, TradeSide::Buy, 0}, {mid + 0.01, 1, TradeSide::Sell, 1}});
      books.push_back({{{mid - 0.005, 3}, {mid - 0.01, 5}}, {{mid + 0.005, 2}, {mid + 0.01, 4}}});
      ticks.push_back({0.0001, mid, mid - 0.01, mid + 0.02, 1e6, 500, 400, 30, 20, 1, 2, static_cast<std::int64_t>(i)});
    }
    views.assign(books.begin(), books.end());
  }

  BarContext at(std::size_t i) const {
    const std::size_t k = i % kPool;
    return {.reference_close = reference[i],
            .derivatives = &ticks[k],
            .candle = candles[i],
            .trades = trades[k],
            .book = &views[k],
            .cross_section = &cross_section};
  }
};

const Bars& bars() {
  static const Bars b;
  return b;
}

constexpr std::size_t kBlockBars = 4096;

// The indicator over blocks of kBlockBars, as a run computes it: the contexts of a block are built when
// the indicator reads them, the candle records are transposed into columns (their validity marked) when
// it reads candles (both timed, though a run shares them among its indicators), the closes are a column,
// the values go into a block.
void run(benchmark::State& state, const TypeInfo* type) {
  const Bars& b = bars();
  const std::vector<double> params = testing::walk_params(*type);
  std::size_t values = 0;
  std::vector<BarContext> contexts;
  contexts.reserve(kBlockBars);
  CandleBlockColumns columns(kBlockBars);
  std::vector<double> out(kBlockBars);
  std::vector<std::uint8_t> present(kBlockBars);
  for (auto _ : state) {
    state.PauseTiming();
    Created made = create_indicator(type->name, params);
    if (!made) {
      state.SkipWithError(made.error().display().c_str());
      return;
    }
    Indicator& ind = **made;
    const bool need_contexts = ind.block_feed() == BlockFeed::Bars;
    const bool need_candles = ind.block_feed() == BlockFeed::Candles;
    state.ResumeTiming();
    for (std::size_t from = 0; from < kBars; from += kBlockBars) {
      const std::size_t size = std::min(kBlockBars, kBars - from);
      BarBlock block{size, {}, {}, std::span(b.closes).subspan(from, size)};
      if (need_candles) block.candles = columns.transpose(std::span(b.candles).subspan(from, size));
      if (need_contexts) {
        contexts.clear();
        for (std::size_t i = from; i < from + size; ++i) contexts.push_back(b.at(i));
        block.bars = contexts;
      }
      ind.update_block(block, BlockOut{out.data(), present.data()});
      values += present[size - 1];
    }
  }
  benchmark::DoNotOptimize(values);
  state.counters["update"] = benchmark::Counter(static_cast<double>(state.iterations() * kBars),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  for (const TypeInfo& t : catalogue()) {
    if (!is_built(t.name)) continue;
    benchmark::RegisterBenchmark(std::string(t.name).c_str(), run, &t)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
