// Kyle's lambda, the price impact of order flow: the least-squares slope of the change of the mid on the
// signed size over the last n prints. Each print pairs its signed size with the change of the mid since
// the print before; the mid is the bar's, so only a bar's first print carries a change. The very first
// print only records the mid. No value while the signed sizes of the window are all equal (the slope
// has no denominator). O(1) per print (PairMoments).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class KylesLambda final : public TradeQuoteIndicator<KylesLambda> {
 public:
  explicit KylesLambda(std::size_t n) : pairs_(n) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints, double mid) noexcept {
    for (const TradePrint& t : prints) {
      if (validate(t)) continue;  // as a run drops it
      if (has_mid_) pairs_.push(mid - mid_, signed_size(t));
      mid_ = mid;
      has_mid_ = true;
    }
    if (!pairs_.full()) return std::nullopt;
    if (!(pairs_.var_b() > 0)) return std::nullopt;
    return finite_value(pairs_.slope());
  }
  std::size_t warmup_period() const noexcept override { return pairs_.period() + 1; }

 private:
  PairMoments pairs_;    // (change of the mid, signed size)
  double mid_ = 0;       // the mid at the previous print
  bool has_mid_ = false;
};

}  // namespace

Made make_KylesLambda(std::size_t n) {
  if (auto e = check_period(n, 2, "kyle's lambda needs window >= 2")) return *e;
  return std::make_unique<KylesLambda>(n);
}

}  // namespace tarvel
