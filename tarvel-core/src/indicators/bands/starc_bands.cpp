// STARC bands (Stoller average range channel): the simple mean of the closes over a bars and k ATRs
// (Wilder, b bars) either side.
#include <algorithm>

#include "bands_common.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class StarcBands final : public CandleLines<StarcBands, TypeId::StarcBands> {
 public:
  StarcBands(std::size_t a, std::size_t b, double k) : sma_(a), atr_(b), k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> m = sma_.push(c.close);
    const std::optional<double> atr = atr_.push(c);
    if (!m || !atr) return std::nullopt;
    const double d = k_ * *atr;
    return publish(*m + d, *m, *m - d);
  }
  std::size_t warmup_period() const noexcept override { return std::max(sma_.period(), atr_.period()); }

 private:
  FlatExactMean sma_;
  AverageTrueRange atr_;
  double k_;
};

}  // namespace

Made make_StarcBands(std::size_t a, std::size_t b, double k) {
  if (auto e = check_period(a)) return *e;
  if (auto e = check_period_then_multiplier(b, k)) return *e;
  return std::make_unique<StarcBands>(a, b, k);
}

}  // namespace tarvel
