// Kase's permission stochastic as a double-smoothed stochastic: the raw %K of the close within the
// highest high and lowest low of the last a candles (50 over a flat window), fast = the rolling mean of
// the last b %K values and slow = the rolling mean of the last b fast values. Warm-up a + 2b - 2.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/rolling_mean.hpp"
#include "tarvel/blocks/stage.hpp"
#include "tarvel/blocks/stochastic.hpp"

namespace tarvel {
namespace {

class KasePermissionStochastic final : public CandleIndicator<KasePermissionStochastic> {
 public:
  KasePermissionStochastic(std::size_t a, std::size_t b) : k_(a), fast_(b), slow_(b) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> fast = feed_finite(fast_, k_.push(c));
    const std::optional<double> slow = feed_finite(slow_, fast);
    if (!slow) return std::nullopt;
    return publish_finite(out_, *fast, *slow);
  }
  std::size_t warmup_period() const noexcept override { return k_.period() + 2 * fast_.period() - 2; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  StochasticK k_;
  RollingMean fast_;
  RollingMean slow_;
  OutputsOf<TypeId::KasePermissionStochastic> out_;
};

}  // namespace

Made make_KasePermissionStochastic(std::size_t a, std::size_t b) {
  if (auto e = check_periods({a, b})) return *e;
  return std::make_unique<KasePermissionStochastic>(a, b);
}

}  // namespace tarvel
