// Adaptive CCI: Lambert's channel index of the typical price whose centre line is Kaufman's adaptive
// average instead of the plain mean. The centre starts at the mean of the first n typical prices;
// afterwards it moves by sc (tp - centre) with sc = (ER (2/3 - 2/31) + 2/31)^2 and ER the efficiency
// ratio of the window (net change over the path of its n - 1 steps, 0 without movement). The mean
// absolute deviation is taken about that centre; 0 when it is 0. O(n) per bar (the deviation).
#include <cmath>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/channel_index.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

constexpr double kFast = 2.0 / 3;   // Kaufman's fastest constant, 2 / (2 + 1)
constexpr double kSlow = 2.0 / 31;  // and slowest, 2 / (30 + 1)

class AdaptiveCci final : public FiniteCandleIndicator<AdaptiveCci> {
 public:
  explicit AdaptiveCci(std::size_t n) : tp_(n, n), path_(n - 1, n - 1) {}
  std::optional<double> value(const Candle& c) noexcept {
    const double tp = typical_price(c);
    if (tp_.window().size() > 0) path_.push(std::fabs(tp - tp_.window().newest()));
    if (!tp_.push(tp)) return std::nullopt;
    if (!seeded_) {
      centre_ = tp_.mean();
      seeded_ = true;
    } else {
      const double path = path_.sum();
      const double er = path == 0 ? 0.0 : std::fmin(std::fabs(tp - tp_.window().oldest()) / path, 1.0);
      const double sc = er * (kFast - kSlow) + kSlow;
      centre_ += sc * sc * (tp - centre_);
    }
    return channel_index(tp_.window(), centre_, tp);
  }
  std::size_t warmup_period() const noexcept override { return tp_.period(); }

 private:
  RollingSum tp_;
  NonNegativeRollingSum path_;
  double centre_ = 0;
  bool seeded_ = false;
};

}  // namespace

Made make_AdaptiveCci(std::size_t n) {
  if (auto e = check_period(n, 2, "adaptive CCI needs period >= 2")) return *e;
  return std::make_unique<AdaptiveCci>(n);
}

}  // namespace tarvel
