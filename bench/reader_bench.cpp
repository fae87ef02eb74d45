// The direct run-command reader alone on command texts in files (reader_texts.py writes the bench's):
// for each file, the best of REPEATS reads into fresh records (their allocation and first touch
// included, as in a run), in thread CPU time (the machine may be shared), and MB/s of text. A text the reader leaves to the exact reader
// is reported as such.
//
//     impact_reader_bench REPEATS FILE...
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "impact/json/fast_run.hpp"

static double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s REPEATS FILE...\n", argv[0]);
    return 2;
  }
  const int repeats = std::max(1, std::atoi(argv[1]));
  for (int f = 2; f < argc; ++f) {
    std::ifstream in(argv[f], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[f]);
      return 1;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    double best = 1e300;
    bool handled = true;
    for (int r = 0; r < repeats; ++r) {
      const double t0 = cpu_seconds();
      {
        impact::RunData data;
        handled = impact::json::fast_read_run_command(text, data) == impact::json::FastRead::Handled;
      }  // the records released inside the timing, as a run releases them
      best = std::min(best, cpu_seconds() - t0);
    }
    std::printf("%-40s %9.1f MB  %8.2f ms  %7.0f MB/s%s\n", argv[f], static_cast<double>(text.size()) / 1e6,
                best * 1e3, static_cast<double>(text.size()) / 1e6 / best, handled ? "" : "  (left to the exact reader)");
  }
  return 0;
}
