// Lo-MacKinlay variance ratio of the pair's log price ratio x = ln a - ln b over the last n bars: with
// mu the mean one-bar change, VR(q) = [sum over the n - q overlapping q-bar changes of
// (x_t - x_t-q - q mu)^2 / (n - q)] / [q x sum over the n - 1 one-bar changes of (dx - mu)^2 / (n - 1)],
// without the small-sample bias corrections. 1 for a random-walk ratio, below 1 for a mean-reverting
// one. Bars whose close or reference close is not positive have no logarithm and are skipped like
// missing bars. No value when the one-bar changes do not vary. O(n) per bar.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class VarianceRatio final : public PairIndicator<VarianceRatio> {
 public:
  VarianceRatio(std::size_t n, std::size_t q) : x_(n), q_(q) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    if (!(a > 0 && b > 0)) return std::nullopt;
    x_.push(std::log(a) - std::log(b));
    if (!x_.full()) return std::nullopt;
    const std::size_t n = x_.size();
    const double mu = (x_.newest() - x_.oldest()) / static_cast<double>(n - 1);
    double one = 0, many = 0;
    for (std::size_t t = 1; t < n; ++t) {
      const double d = x_[t] - x_[t - 1] - mu;
      one += d * d;
    }
    const double qmu = static_cast<double>(q_) * mu;
    for (std::size_t t = q_; t < n; ++t) {
      const double d = x_[t] - x_[t - q_] - qmu;
      many += d * d;
    }
    one /= static_cast<double>(n - 1);
    many /= static_cast<double>(n - q_);
    if (!(one > 0)) return std::nullopt;
    const double vr = many / (static_cast<double>(q_) * one);
    if (!std::isfinite(vr)) return std::nullopt;
    return vr;
  }
  std::size_t warmup_period() const noexcept override { return x_.capacity(); }

 private:
  RingWindow x_;
  std::size_t q_;
};

}  // namespace

Made make_VarianceRatio(std::size_t n, std::size_t q) {
  if (q < 2) return CoreError::invalid_period("variance ratio needs q >= 2");
  if (n < 4 || q > n - 2) return CoreError::invalid_period("variance ratio needs period >= q + 2");
  if (auto e = check_period(n)) return *e;
  return std::make_unique<VarianceRatio>(n, q);
}

}  // namespace tarvel
