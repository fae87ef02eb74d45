// Z-score: distance of the close from the mean of the last n closes in population standard deviations;
// 0 over a constant window.
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class ZScore final : public WindowStatistic<ZScore, ShiftedMoments> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const ShiftedMoments& w, double x) noexcept {
    const double sd = w.stddev();
    return sd == 0 ? 0.0 : (x - w.mean()) / sd;
  }
};

}  // namespace

Made make_ZScore(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ZScore>(n);
}

}  // namespace tarvel
