// Stochastic oscillator: %K = 100 (close - lowest low) / (highest high - lowest low) over the last n
// candles, 50 when the range is 0; %D the rolling mean of the last m %K values.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/rolling_mean.hpp"
#include "tarvel/blocks/stochastic.hpp"

namespace tarvel {
namespace {

class Stochastic final : public CandleIndicator<Stochastic> {
 public:
  Stochastic(std::size_t n, std::size_t m) : k_(n), d_(m) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> k = k_.push(c);
    return k ? smooth(*k) : std::nullopt;
  }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    k_.push_valid_block(c, size, [&](std::size_t i, std::optional<double> k) noexcept {
      const std::optional<double> v = k ? smooth(*k) : std::nullopt;
      out.put(i, v);
      if (v && !out.outputs.empty()) out.put_outputs(i, out_.view());
    });
  }
  std::size_t warmup_period() const noexcept override { return k_.period() + d_.period() - 1; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  // %D of a new %K, and both published.
  std::optional<double> smooth(double k) noexcept {
    const std::optional<double> d = d_.push(k);
    if (!d) return std::nullopt;
    return publish_finite(out_, k, *d);
  }

  StochasticK k_;
  RollingMean d_;
  OutputsOf<TypeId::Stochastic> out_;
};

}  // namespace

Made make_Stochastic(std::size_t n, std::size_t m) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(m)) return *e;
  return std::make_unique<Stochastic>(n, m);
}

}  // namespace tarvel
