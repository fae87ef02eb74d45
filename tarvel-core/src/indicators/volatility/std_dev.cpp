// Population standard deviation (divisor n) of the last n closes.
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class StdDev final : public WindowStatistic<StdDev, ShiftedMoments> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const auto& w, double x) noexcept { return w.stddev(); }
};

}  // namespace

Made make_StdDev(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<StdDev>(n);
}

}  // namespace tarvel
