// Schaff trend cycle: the MACD line Ema(b) - Ema(c) put through a stochastic over a values, smoothed with
// factor f (p += f (k - p), starting at the first k), and that result through the same stochastic and
// smoothing again. A stochastic over a window without range repeats its previous value (50 at the
// start). The natural first value is at close c + 2a - 2; values are published from close
// max(c + 2a - 2, b + 2c - 2). Window extremes by monotonic deques (amortised O(1)).
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

// The stochastic of a series over a window followed by the factor smoothing.
class SmoothedStochastic {
 public:
  SmoothedStochastic(std::size_t a, double factor) : range_(a), factor_(factor) {}

  std::optional<double> push(double x) noexcept {
    range_.push(x, x);
    if (!range_.full()) return std::nullopt;
    const double lo = range_.min(), hi = range_.max();
    if (hi > lo) {
      const double k = 100 * ((x - lo) / (hi - lo));
      if (std::isfinite(k)) k_ = k;
    }
    smoothed_ = started_ ? smoothed_ + factor_ * (k_ - smoothed_) : k_;
    started_ = true;
    return smoothed_;
  }

 private:
  SlidingRange range_;
  double factor_;
  double k_ = 50;
  double smoothed_ = 0;
  bool started_ = false;
};

class Stc final : public CloseIndicator<Stc> {
 public:
  Stc(std::size_t a, std::size_t b, std::size_t c, double factor)
      : fast_(b), slow_(c), first_(a, factor), second_(a, factor),
        warmup_(std::max(c + 2 * a - 2, b + 2 * c - 2)) {}

  std::optional<double> on_close(double x) noexcept {
    if (count_ < warmup_) ++count_;
    const std::optional<double> f = fast_.push(x);
    const std::optional<double> s = slow_.push(x);
    if (!f || !s || !std::isfinite(*f - *s)) return std::nullopt;
    const std::optional<double> first = first_.push(*f - *s);
    if (!first) return std::nullopt;
    const std::optional<double> second = second_.push(*first);
    if (!second || count_ < warmup_) return std::nullopt;
    return second;
  }
  std::size_t warmup_period() const noexcept override { return warmup_; }

 private:
  SeededEma fast_, slow_;
  SmoothedStochastic first_, second_;
  std::size_t warmup_;
  std::size_t count_ = 0;  // accepted closes, counted up to the warm-up
};

}  // namespace

Made make_Stc(std::size_t a, std::size_t b, std::size_t c, double factor) {
  for (std::size_t n : {a, b, c})
    if (auto e = check_period(n)) return *e;
  if (b >= c) return CoreError::invalid_period("STC fast period must be strictly less than slow");
  if (!(factor > 0 && factor <= 1)) return CoreError::invalid_period("STC factor must be a finite value in (0, 1]");
  return std::make_unique<Stc>(a, b, c, factor);
}

}  // namespace tarvel
