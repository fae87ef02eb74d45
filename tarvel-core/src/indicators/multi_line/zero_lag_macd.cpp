// Zero-lag MACD: the MACD construction with zero-lag averages, each the double EMA 2 EMA(x) - EMA(EMA(x))
// over its period: line = ZL(fast) - ZL(slow) of the close, signal = ZL(signal) of the line, histogram
// = line - signal. Warm-up 2 slow + 2 signal - 3.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/ema_cascade.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

// 2 e1 - e2 of an EMA and the EMA of it; first value at the (2n - 1)-th input.
class ZeroLagMacdAverage {
 public:
  explicit ZeroLagMacdAverage(std::size_t n) noexcept : cascade_(n) {}
  std::optional<double> push(double x) noexcept {
    const auto e = cascade_.push(x);
    if (!e) return std::nullopt;
    return 2 * (*e)[0] - (*e)[1];
  }
  std::size_t period() const noexcept { return cascade_.warmup(); }

 private:
  EmaCascade<2> cascade_;
};

class ZeroLagMacd final : public CloseIndicator<ZeroLagMacd> {
 public:
  ZeroLagMacd(std::size_t fast, std::size_t slow, std::size_t signal) noexcept : fast_(fast), slow_(slow), signal_(signal) {}
  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> f = fast_.push(x);
    const std::optional<double> s = slow_.push(x);
    if (!f || !s) return std::nullopt;
    const double line = *f - *s;
    const std::optional<double> signal = feed_finite(signal_, std::optional<double>(line));
    if (!signal) return std::nullopt;
    return publish_finite(out_, line, *signal, line - *signal);
  }
  std::size_t warmup_period() const noexcept override { return slow_.period() + signal_.period() - 1; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  ZeroLagMacdAverage fast_;
  ZeroLagMacdAverage slow_;
  ZeroLagMacdAverage signal_;
  OutputsOf<TypeId::ZeroLagMacd> out_;
};

}  // namespace

Made make_ZeroLagMacd(std::size_t fast, std::size_t slow, std::size_t signal) {
  if (auto e = check_fast_slow_signal(fast, slow, signal, "ZeroLagMACD fast period must be strictly less than slow")) return *e;
  return std::make_unique<ZeroLagMacd>(fast, slow, signal);
}

}  // namespace tarvel
