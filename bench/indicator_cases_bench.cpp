// Update cost of chosen indicators over bars read from a file, for side-by-side comparison with other
// indicator libraries on the very same values (bench/suite.py writes the files and drives this tool).
//
//   tarvel_indicator_cases_bench --bars=FILE --cases=FILE [--mix=FILE] [--dump=DIR] [benchmark flags]
//
// --bars   binary bars: a little-endian u64 count n, then n i64 times (ms) and n f64 each of open, high,
//          low, close and volume, column after column.
// --cases  one indicator a line, "label Type p1 p2 ...": one benchmark per line, named by the label,
//          updating that indicator once per bar. Counter "update": ns per update call.
// --mix    the same format: one benchmark "mix" that updates every listed indicator on each bar, in
//          list order. Counters "bar": ns per bar, "update": ns per update call.
// --dump   instead of benchmarking, write DIR/<label>.f64 for every case: for each bar the primary value
//          followed by the named outputs (f64, NaN on bars that gave no value), then exit.
//
// Each benchmark iteration builds a fresh indicator (outside the timed region) and feeds it every bar
// with a candle-only context, which is what a price-only batch function receives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

void run_one(benchmark::State& state, const Case* c) {
  std::size_t values = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Indicator> ind = build(*c);
    state.ResumeTiming();
    for (const Candle& candle : g_candles) values += ind->update(BarContext{.candle = candle}).has_value();
    state.PauseTiming();
    ind.reset();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(values);
  state.counters["update"] = benchmark::Counter(static_cast<double>(state.iterations() * g_candles.size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void run_mix(benchmark::State& state, const std::vector<Case>* cases) {
  std::size_t values = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<Indicator>> inds;
    for (const Case& c : *cases) inds.push_back(build(c));
    state.ResumeTiming();
    for (const Candle& candle : g_candles) {
      const BarContext ctx{.candle = candle};
      for (auto& ind : inds) values += ind->update(ctx).has_value();
    }
    state.PauseTiming();
    inds.clear();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(values);
  const auto bars = static_cast<double>(state.iterations() * g_candles.size());
  state.counters["bar"] = benchmark::Counter(bars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["update"] = benchmark::Counter(bars * static_cast<double>(cases->size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void dump(const std::vector<Case>& cases, const std::string& dir) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : cases) {
    std::unique_ptr<Indicator> ind = build(c);
    const TypeInfo* type = find_type(resolve_alias(c.type));
    const std::size_t width = 1 + (type ? type->outputs.size() : 0);
    std::vector<double> out;
    out.reserve(g_candles.size() * width);
    for (const Candle& candle : g_candles) {
      const std::optional<double> v = ind->update(BarContext{.candle = candle});
      if (!v) {
        out.insert(out.end(), width, nan);
        continue;
      }
      out.push_back(*v);
      std::size_t k = 1;
      for (const Output& o : ind->outputs()) {
        if (k++ < width) out.push_back(o.value);
      }
      while (k++ < width) out.push_back(nan);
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
  static const std::vector<Case> cases = read_cases(cases_path);
  static const std::vector<Case> mix = mix_path.empty() ? std::vector<Case>{} : read_cases(mix_path);
  if (!dump_dir.empty()) {
    dump(cases, dump_dir);
    return 0;
  }
  for (const Case& c : cases) benchmark::RegisterBenchmark(c.label.c_str(), run_one, &c)->Unit(benchmark::kMillisecond);
  if (!mix.empty()) benchmark::RegisterBenchmark("mix", run_mix, &mix)->Unit(benchmark::kMillisecond);
  int rest_argc = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_argc, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
