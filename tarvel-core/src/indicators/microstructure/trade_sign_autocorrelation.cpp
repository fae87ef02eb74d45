// Trade-sign autocorrelation: the mean product of neighbouring trade signs over the last n prints,
// (sum of s_k s_(k+1) over the n - 1 pairs) / (n - 1), without subtracting a mean. The products are
// counted exactly.
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class TradeSignAutocorrelation final : public TradeIndicator<TradeSignAutocorrelation> {
 public:
  explicit TradeSignAutocorrelation(std::size_t n) : signs_(n) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    for (const TradePrint& t : prints) {
      if (validate(t)) continue;  // as a run drops it
      const std::int8_t s = t.side == TradeSide::Buy ? 1 : -1;
      if (signs_.full()) products_ -= signs_[0] * signs_[1];  // the oldest pair leaves
      if (!signs_.empty()) products_ += signs_.newest() * s;
      signs_.push(s);
    }
    if (!signs_.full()) return std::nullopt;
    return static_cast<double>(products_) / static_cast<double>(signs_.capacity() - 1);
  }
  std::size_t warmup_period() const noexcept override { return signs_.capacity(); }

 private:
  Ring<std::int8_t> signs_;
  std::int64_t products_ = 0;  // sum of s_k s_(k+1) over the held pairs
};

}  // namespace

Made make_TradeSignAutocorrelation(std::size_t n) {
  if (auto e = check_period(n, 2, "trade-sign autocorrelation needs period >= 2")) return *e;
  return std::make_unique<TradeSignAutocorrelation>(n);
}

}  // namespace tarvel
