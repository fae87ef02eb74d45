// Log return over n bars: ln(close / close n accepted closes ago).
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/log_returns.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class LogReturn final : public CloseIndicator<LogReturn> {
 public:
  explicit LogReturn(std::size_t n) : prices_(n + 1) {}

  std::optional<double> on_close(double x) noexcept {
    if (!is_positive_price(x)) return std::nullopt;
    prices_.push(x);
    if (!prices_.full()) return std::nullopt;
    return std::log(x / prices_.oldest());
  }
  std::size_t warmup_period() const noexcept override { return prices_.capacity(); }

 private:
  RingWindow prices_;  // the last n + 1 closes
};

}  // namespace

Made make_LogReturn(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<LogReturn>(n);
}

}  // namespace tarvel
