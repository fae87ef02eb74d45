// Holt's linear (double exponential) smoothing: a level and a trend, each smoothed; the value is the
// one-step forecast level + trend. The second close starts the level, the first two the trend.
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class HoltWinters final : public CloseIndicator<HoltWinters> {
 public:
  HoltWinters(double alpha, double beta) : alpha_(alpha), beta_(beta) {}

  std::optional<double> on_close(double x) noexcept {
    switch (seen_) {
      case 0:
        seen_ = 1;
        level_ = x;
        return std::nullopt;
      case 1:
        seen_ = 2;
        trend_ = x - level_;
        level_ = x;
        break;
      default:
        const double level = alpha_ * x + (1 - alpha_) * (level_ + trend_);
        trend_ = beta_ * (level - level_) + (1 - beta_) * trend_;
        level_ = level;
    }
    return level_ + trend_;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  double alpha_, beta_;
  double level_ = 0, trend_ = 0;
  int seen_ = 0;  // closes seen, up to 2
};

}  // namespace

Made make_HoltWinters(double alpha, double beta) {
  if (!(alpha > 0 && alpha <= 1)) return CoreError::invalid_period("HoltWinters alpha must be in (0.0, 1.0]");
  if (!(beta > 0 && beta <= 1)) return CoreError::invalid_period("HoltWinters beta must be in (0.0, 1.0]");
  return std::make_unique<HoltWinters>(alpha, beta);
}

}  // namespace tarvel
