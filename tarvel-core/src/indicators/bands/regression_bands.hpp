// Bands around the least-squares line of the last n closes, at the newest bar: k times
// sqrt(RSS / (n - kLostDegrees)) either side.
#pragma once

#include <cmath>

#include "bands_common.hpp"
#include "tarvel/blocks/regression_window.hpp"

namespace tarvel {

template <class D, TypeId Id, int kLostDegrees>
class RegressionBands : public CloseLines<D, Id> {
 public:
  RegressionBands(std::size_t n, double k) : fit_(n), k_(k) {}

  std::optional<double> on_close(double x) noexcept {
    fit_.push(x);
    if (!fit_.full()) return std::nullopt;
    const double n = static_cast<double>(fit_.period());
    const double mid = fit_.fitted(n - 1);
    const double d = k_ * std::sqrt(fit_.residual_sum_squares() / (n - kLostDegrees));
    return this->publish(mid + d, mid, mid - d);
  }
  std::size_t warmup_period() const noexcept override { return fit_.period(); }

 private:
  RegressionWindow fit_;
  double k_;
};

}  // namespace tarvel
