// Update cost of chosen indicators over bars read from a file, for side-by-side comparison with other
// indicator libraries on the very same values (bench/suite.py writes the files and drives this tool).
//
//   tarvel_indicator_cases_bench --bars=FILE --cases=FILE [--mix=FILE] [--dump=DIR] [benchmark flags]
//
// --bars   binary bars: a little-endian u64 count n, then n i64 times (ms) and n f64 each of open, high,
//          low, close and volume, column after column.
// --cases  one indicator a line, "label Type p1 p2 ...": one benchmark per line, named by the label,
//          running that indicator over the bars a block of 4096 at a time (its block update), and one
//          named "label/per_bar" updating it once per bar. Counter "update": ns per bar.
// --mix    the same format: one benchmark "mix" that runs every listed indicator over each block in
//          turn, in list order, and "mix/per_bar" that updates every one on each bar. Counters "bar":
//          ns per bar, "update": ns per indicator and bar.
// --dump   instead of benchmarking, write DIR/<label>.f64 for every case, computed by the block update:
//          for each bar the primary value followed by the named outputs (f64, NaN on bars that gave no
//          value), then exit.
//
// Each benchmark iteration builds a fresh indicator (outside the timed region) and feeds it every bar
// with a candle-only context (or the candle and close columns), which is what a price-only batch
// function receives. The candle columns reach a single indicator as `ta` hands them over: the columns
// read from the file, unmarked (the indicator checks the candles as it reads them); the mix receives
// them as a run does: the candle records transposed into columns (and their validity marked) once per
// block for all its indicators (timed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/candle_columns.hpp"
#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"

namespace {

using namespace tarvel;

struct Case {
  std::string label;
  std::string type;
  std::vector<double> params;
};

std::vector<Candle> g_candles;
std::vector<double> g_closes;  // the closes of g_candles
CandleColumns g_columns;       // g_candles as columns (validity not marked)
std::vector<std::int64_t> g_time_column;
std::vector<double> g_price_columns[5];  // open, high, low, close, volume

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "tarvel_indicator_cases_bench: %s\n", message.c_str());
  std::exit(2);
}

std::vector<Candle> read_bars(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path);
  std::uint64_t n = 0;
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  std::vector<std::int64_t> time(n);
  std::vector<double> cols[5];
  in.read(reinterpret_cast<char*>(time.data()), static_cast<std::streamsize>(n * sizeof(std::int64_t)));
  for (auto& c : cols) {
    c.resize(n);
    in.read(reinterpret_cast<char*>(c.data()), static_cast<std::streamsize>(n * sizeof(double)));
  }
  if (!in) fail("short bars file " + path);
  std::vector<Candle> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = {time[i], cols[0][i], cols[1][i], cols[2][i], cols[3][i], cols[4][i]};
  g_time_column = std::move(time);
  for (int k = 0; k < 5; ++k) g_price_columns[k] = std::move(cols[k]);
  g_columns = {g_time_column.data(),      g_price_columns[0].data(), g_price_columns[1].data(),
               g_price_columns[2].data(), g_price_columns[3].data(), g_price_columns[4].data()};
  return out;
}

std::vector<Case> read_cases(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::vector<Case> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Case c;
    if (!(fields >> c.label) || c.label[0] == '#') continue;
    if (!(fields >> c.type)) fail("a case needs a label and a type: " + line);
    for (double p; fields >> p;) c.params.push_back(p);
    out.push_back(std::move(c));
  }
  return out;
}

std::unique_ptr<Indicator> build(const Case& c) {
  Created made = create_indicator(c.type, c.params);
  if (!made) fail(c.label + ": " + made.error().display());
  return std::move(*made);
}

constexpr std::size_t kBlockBars = 4096;

// The bars as a host hands them to a block update: the candles and their closes as columns, contexts
// (candle only, what a price-only batch function receives) built block by block when an indicator
// reads them, and the values and presence written into columns of all the bars.
struct BlockRun {
  std::vector<BarContext> contexts;
  std::vector<double> values;
  std::vector<std::uint8_t> present;
  std::vector<double> outputs_storage;
  std::vector<double*> outputs;

  explicit BlockRun(std::size_t output_count)
      : values(g_candles.size()), present(g_candles.size()), outputs(output_count) {
    contexts.reserve(kBlockBars);
    outputs_storage.assign(output_count * g_candles.size(), std::numeric_limits<double>::quiet_NaN());
  }

  // Every bar through ind's block update; the number of values.
  std::size_t run(Indicator& ind) {
    const std::size_t n = g_candles.size();
    const BlockFeed feed = ind.block_feed();
    for (std::size_t from = 0; from < n; from += kBlockBars) {
      const std::size_t size = std::min(kBlockBars, n - from);
      BarBlock block{size, {}, {}, std::span(g_closes).subspan(from, size)};
      if (feed == BlockFeed::Candles) {
        CandleColumns c = g_columns;
        for (const double** column : {&c.open, &c.high, &c.low, &c.close, &c.volume}) *column += from;
        c.time += from;
        block.candles = c;
      }
      if (feed == BlockFeed::Bars) {
        contexts.clear();
        for (std::size_t i = from; i < from + size; ++i) contexts.push_back(BarContext{.candle = g_candles[i]});
        block.bars = contexts;
      }
      for (std::size_t k = 0; k < outputs.size(); ++k) outputs[k] = outputs_storage.data() + k * n + from;
      ind.update_block(block, BlockOut{values.data() + from, present.data() + from, outputs});
    }
    return static_cast<std::size_t>(present[n - 1]);
  }
};

// Named outputs the benchmark asks for: those of the type when `with_outputs`, else none.
std::size_t output_count(const Case& c, bool with_outputs) {
  const TypeInfo* type = find_type(resolve_alias(c.type));
  return with_outputs && type ? type->outputs.size() : 0;
}

// One indicator over every bar: its block update, or (kBarByBar) its virtual update bar by bar.
template <bool kBarByBar>
void run_one(benchmark::State& state, const Case* c) {
  std::size_t values = 0;
  BlockRun out(output_count(*c, true));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Indicator> ind = build(*c);
    state.ResumeTiming();
    if constexpr (kBarByBar) {
      for (const Candle& candle : g_candles) values += ind->update(BarContext{.candle = candle}).has_value();
    } else {
      values += out.run(*ind);
    }
    state.PauseTiming();
    ind.reset();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(values);
  state.counters["update"] = benchmark::Counter(static_cast<double>(state.iterations() * g_candles.size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every indicator of the mix over each block in turn, as a run computes them (the primary values only:
// a run asks for the outputs its rules read), or (kBarByBar) every indicator's virtual update on each bar.
template <bool kBarByBar>
void run_mix(benchmark::State& state, const std::vector<Case>* cases) {
  std::size_t values = 0;
  const std::size_t n = g_candles.size();
  std::vector<std::vector<double>> columns(cases->size(), std::vector<double>(std::min(n, kBlockBars)));
  std::vector<std::vector<std::uint8_t>> present(cases->size(), std::vector<std::uint8_t>(std::min(n, kBlockBars)));
  std::vector<BarContext> contexts;
  contexts.reserve(kBlockBars);
  CandleBlockColumns candle_columns(kBlockBars);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<Indicator>> inds;
    for (const Case& c : *cases) inds.push_back(build(c));
    bool need_contexts = false, need_candles = false;
    for (const auto& ind : inds) {
      need_contexts |= ind->block_feed() == BlockFeed::Bars;
      need_candles |= ind->block_feed() == BlockFeed::Candles;
    }
    state.ResumeTiming();
    if constexpr (kBarByBar) {
      for (const Candle& candle : g_candles) {
        const BarContext ctx{.candle = candle};
        for (auto& ind : inds) values += ind->update(ctx).has_value();
      }
    } else {
      for (std::size_t from = 0; from < n; from += kBlockBars) {
        const std::size_t size = std::min(kBlockBars, n - from);
        BarBlock block{size, {}, {}, std::span(g_closes).subspan(from, size)};
        if (need_candles) block.candles = candle_columns.transpose(std::span(g_candles).subspan(from, size));
        if (need_contexts) {
          contexts.clear();
          for (std::size_t i = from; i < from + size; ++i) contexts.push_back(BarContext{.candle = g_candles[i]});
          block.bars = contexts;
        }
        for (std::size_t k = 0; k < inds.size(); ++k)
          inds[k]->update_block(block, BlockOut{columns[k].data(), present[k].data()});
      }
      for (const auto& p : present) values += p[0];
    }
    state.PauseTiming();
    inds.clear();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(values);
  const auto bars = static_cast<double>(state.iterations() * n);
  state.counters["bar"] = benchmark::Counter(bars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["update"] = benchmark::Counter(bars * static_cast<double>(cases->size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void dump(const std::vector<Case>& cases, const std::string& dir) {
  const std::size_t n = g_candles.size();
  for (const Case& c : cases) {
    std::unique_ptr<Indicator> ind = build(c);
    const std::size_t outputs = output_count(c, true);
    BlockRun run(outputs);
    run.run(*ind);
    // Bar by bar: the value, then the named outputs.
    std::vector<double> out;
    out.reserve(n * (1 + outputs));
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back(run.values[i]);
      for (std::size_t k = 0; k < outputs; ++k) out.push_back(run.outputs_storage[k * n + i]);
    }
    const std::string path = dir + "/" + c.label + ".f64";
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(double)));
    if (!f) fail("cannot write " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string bars_path, cases_path, mix_path, dump_dir;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string_view flag, std::string& into) {
      if (a.substr(0, flag.size()) != flag) return false;
      into = std::string(a.substr(flag.size()));
      return true;
    };
    if (value("--bars=", bars_path) || value("--cases=", cases_path) || value("--mix=", mix_path) ||
        value("--dump=", dump_dir))
      continue;
    rest.push_back(argv[i]);
  }
  if (bars_path.empty() || cases_path.empty()) fail("usage: --bars=FILE --cases=FILE [--mix=FILE] [--dump=DIR]");
  g_candles = read_bars(bars_path);
  for (const Candle& c : g_candles) g_closes.push_back(c.close);
  static const std::vector<Case> cases = read_cases(cases_path);
  static const std::vector<Case> mix = mix_path.empty() ? std::vector<Case>{} : read_cases(mix_path);
  if (!dump_dir.empty()) {
    dump(cases, dump_dir);
    return 0;
  }
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(c.label.c_str(), run_one<false>, &c)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((c.label + "/per_bar").c_str(), run_one<true>, &c)->Unit(benchmark::kMillisecond);
  }
  if (!mix.empty()) {
    benchmark::RegisterBenchmark("mix", run_mix<false>, &mix)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("mix/per_bar", run_mix<true>, &mix)->Unit(benchmark::kMillisecond);
  }
  int rest_argc = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_argc, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
