// Elder's impulse system: +1 when both the Ema(e) of the close and the MACD histogram (Ema(fast) -
// Ema(slow), less its Ema(signal)) rose from the previous bar, -1 when both fell, 0 otherwise. First
// value at close max(e, slow + signal - 1) + 1, when both have a previous value.
#include <algorithm>
#include <cmath>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class ElderImpulse final : public CloseIndicator<ElderImpulse> {
 public:
  ElderImpulse(std::size_t e, std::size_t fast, std::size_t slow, std::size_t signal)
      : ema_(e), fast_(fast), slow_(slow), signal_(signal) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> e = ema_.push(x);
    const std::optional<double> f = fast_.push(x);
    const std::optional<double> s = slow_.push(x);
    std::optional<double> histogram;
    if (f && s && std::isfinite(*f - *s)) {
      const double macd = *f - *s;
      if (const std::optional<double> signal = signal_.push(macd)) histogram = macd - *signal;
    }
    const std::optional<double> e_prev = e ? std::exchange(ema_prev_, e) : ema_prev_;
    const std::optional<double> h_prev = histogram ? std::exchange(histogram_prev_, histogram) : histogram_prev_;
    if (!e || !histogram || !e_prev || !h_prev) return std::nullopt;
    if (*e > *e_prev && *histogram > *h_prev) return 1.0;
    if (*e < *e_prev && *histogram < *h_prev) return -1.0;
    return 0.0;
  }
  std::size_t warmup_period() const noexcept override {
    return std::max(ema_.period(), slow_.period() + signal_.period() - 1) + 1;
  }

 private:
  SeededEma ema_, fast_, slow_, signal_;
  std::optional<double> ema_prev_, histogram_prev_;
};

}  // namespace

Made make_ElderImpulse(std::size_t e, std::size_t fast, std::size_t slow, std::size_t signal) {
  for (std::size_t n : {e, fast, slow, signal})
    if (auto err = check_period(n)) return *err;
  if (fast >= slow) return CoreError::invalid_period("fast period must be strictly less than slow period");
  return std::make_unique<ElderImpulse>(e, fast, slow, signal);
}

}  // namespace tarvel
