// Keltner channel: the EMA of the closes over a bars and k times the ATR over b bars either side.
#include <algorithm>

#include "bands_common.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Keltner final : public CandleLines<Keltner, TypeId::Keltner> {
 public:
  Keltner(std::size_t a, std::size_t b, double k) : ema_(a), atr_(b), k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> m = ema_.push(c.close);
    const std::optional<double> atr = atr_.push(c);
    if (!m || !atr) return std::nullopt;
    const double d = k_ * *atr;
    return publish(*m + d, *m, *m - d);
  }
  std::size_t warmup_period() const noexcept override { return std::max(ema_.period(), atr_.period()); }

 private:
  SeededEma ema_;
  AverageTrueRange atr_;
  double k_;
};

}  // namespace

Made make_Keltner(std::size_t a, std::size_t b, double k) {
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  if (a == 0 || b == 0) return CoreError::zero_period();
  if (auto e = check_period(a)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<Keltner>(a, b, k);
}

}  // namespace tarvel
