// Bollinger bandwidth: the width of the bands over their middle, (upper - lower) / middle = 2 k sd / mean
// over the last n closes with the population standard deviation, as a fraction; 0 when the mean is 0.
#include <cmath>

#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class BollingerBandwidth final : public WindowStatistic<BollingerBandwidth, ShiftedMoments> {
 public:
  BollingerBandwidth(std::size_t n, double k) : WindowStatistic(n), k_(k) {}
  double statistic(const ShiftedMoments& w, double) const noexcept {
    const double mean = w.mean();
    return mean == 0 ? 0.0 : 2 * k_ * w.stddev() / mean;
  }

 private:
  double k_;
};

}  // namespace

Made make_BollingerBandwidth(std::size_t n, double k) {
  if (auto e = check_period(n)) return *e;
  if (!(k > 0)) return CoreError::zero_multiplier();
  return std::make_unique<BollingerBandwidth>(n, k);
}

}  // namespace tarvel
