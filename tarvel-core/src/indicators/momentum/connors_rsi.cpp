// Connors RSI: the mean of RSI(r) of the close, RSI(s) of the up/down streak length and the percent rank
// of the latest one-bar return among the last p returns. A return is only taken when the previous
// close is not 0. The percent rank counts the window in O(p).
#include <algorithm>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class ConnorsRsi final : public CloseIndicator<ConnorsRsi> {
 public:
  ConnorsRsi(std::size_t r, std::size_t s, std::size_t p) : price_rsi_(r), streak_rsi_(s), returns_(p) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> rsi1 = price_rsi_.push(x);
    std::optional<double> rsi2;
    if (const std::optional<double> previous = std::exchange(previous_, x)) {
      if (x > *previous)
        streak_ = std::max(streak_, 0.0) + 1;
      else if (x < *previous)
        streak_ = std::min(streak_, 0.0) - 1;
      else
        streak_ = 0;
      rsi2 = streak_rsi_.push(streak_);
      if (*previous != 0) returns_.push((x - *previous) / *previous);
    }
    if (!rsi1 || !rsi2 || !returns_.full()) return std::nullopt;
    const double newest = returns_.newest();
    std::size_t below = 0;
    returns_.for_each([&](double v) { below += v < newest; });
    const double rank = 100.0 * static_cast<double>(below) / static_cast<double>(returns_.capacity());
    return (*rsi1 + *rsi2 + rank) / 3;
  }
  std::size_t warmup_period() const noexcept override {
    return std::max({price_rsi_.warmup(), streak_rsi_.warmup() + 1, returns_.capacity() + 1});
  }

 private:
  RsiLine price_rsi_;
  RsiLine streak_rsi_;  // fed the streak from the second close on
  RingWindow returns_;
  std::optional<double> previous_;
  double streak_ = 0;
};

}  // namespace

Made make_ConnorsRsi(std::size_t r, std::size_t s, std::size_t p) {
  for (std::size_t n : {r, s, p})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<ConnorsRsi>(r, s, p);
}

}  // namespace tarvel
