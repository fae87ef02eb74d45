// Recovery factor of every return so far: the net profit of the equity path that compounds them from
// 1.0 (equity - 1) over its maximum drawdown (peak from 1.0), both as fractions; 0 before any drawdown.
// A value on every accepted return.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/return_window.hpp"

namespace tarvel {
namespace {

class RecoveryFactor final : public CloseIndicator<RecoveryFactor> {
 public:
  std::optional<double> on_close(double r) noexcept {
    equity_ *= 1.0 + r;
    peak_ = std::max(peak_, equity_);
    max_drawdown_ = std::max(max_drawdown_, (peak_ - equity_) / peak_);
    const double v = risk_ratio(equity_ - 1.0, max_drawdown_);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double equity_ = 1.0;
  double peak_ = 1.0;
  double max_drawdown_ = 0;
};

}  // namespace

Made make_RecoveryFactor() { return std::make_unique<RecoveryFactor>(); }

}  // namespace tarvel
