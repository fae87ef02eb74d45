// Population variance (divisor n) of the last n closes.
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class Variance final : public WindowStatistic<Variance, ShiftedMoments> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const auto& w, double x) noexcept { return w.variance(); }
};

}  // namespace

Made make_Variance(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Variance>(n);
}

}  // namespace tarvel
