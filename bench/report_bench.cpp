// Time of writing the report text of a long run, the equity curve its bulk.
//
//     tarvel_report_bench [POINTS] [REPEATS]      # default 1000000 points, best of 7
//
// The curve is shaped like the SMA crossover's: one-minute bars, the account out of the market about
// half the time (the equity flat, bit for bit) and in it the rest (a new value every bar), with a
// few thousand closed trades. Prints the best time and the text's size; the text's hash lets two
// builds be compared for identical output.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include "impact/run/report.hpp"

namespace {

// CPU time of this process: on a shared machine the wall clock also counts the other jobs' turns.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t points = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 7;

  impact::RunResult run;
  run.symbol = "SYN";
  run.timeframe = "1m";
  run.initial_capital = 10000;
  std::mt19937_64 rng(1);
  std::normal_distribution<double> step(0.0, 2e-4);
  std::uniform_int_distribution<int> stretch(20, 200);
  double price = 100;
  double cash = 10000;
  double qty = 0;
  int left = stretch(rng);
  run.equity.reserve(points);
  for (std::size_t i = 0; i < points; ++i) {
    price *= 1 + step(rng);
    if (--left == 0) {
      left = stretch(rng);
      if (qty == 0) {
        qty = cash / price;
        cash -= qty * price;
      } else {
        const double entry = (10000 - cash) / qty;
        cash += qty * price;
        run.trades.push_back({"signal", static_cast<std::int64_t>(i) * 60000, static_cast<std::int64_t>(i) * 60000,
                              entry, price, qty, qty * (price - entry), (price / entry - 1) * 100});
        qty = 0;
      }
    }
    run.equity.push_back(cash + qty * price);
  }
  run.times.assign(points, [](std::size_t i) { return static_cast<std::int64_t>(i) * 60000; });
  const impact::Metrics metrics = impact::compute_metrics(run.equity, run.trades, run.initial_capital);

  double best = 1e300;
  std::string text;
  for (int r = 0; r < repeats; ++r) {
    text = std::string();
    const double t0 = cpu_seconds();
    text = impact::write_report(run, metrics);
    const double s = cpu_seconds() - t0;
    if (s < best) best = s;
  }
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::printf("write_report: %zu points, %zu trades: %.2f ms CPU (best of %d), %zu bytes, %.0f MB/s, hash %016" PRIx64 "\n",
              points, run.trades.size(), best * 1e3, repeats, text.size(), text.size() / best / 1e6, hash);
}
