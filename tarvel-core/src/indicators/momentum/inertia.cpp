// Inertia (Dorsey): the relative volatility index of the closes over a bars (RviVolatility) smoothed by
// a least-squares line over the last b of its values; the value is the line's fitted value at the
// latest bar. A candle member: it reads the close of valid candles only.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/relative_volatility.hpp"

namespace tarvel {
namespace {

class Inertia final : public FiniteCandleIndicator<Inertia> {
 public:
  Inertia(std::size_t a, std::size_t b) : rvi_(a), line_(b) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> rvi = rvi_.push(c.close);
    if (!rvi) return std::nullopt;
    line_.push(*rvi);
    if (!line_.full()) return std::nullopt;
    return line_.fitted(static_cast<double>(line_.period() - 1));
  }
  std::size_t warmup_period() const noexcept override { return rvi_.warmup() + line_.period() - 1; }

 private:
  RelativeVolatility rvi_;
  RegressionWindow line_;
};

}  // namespace

Made make_Inertia(std::size_t a, std::size_t b) {
  if (auto e = check_period(a)) return *e;
  if (auto e = check_period(b, 2, "linear regression needs period >= 2")) return *e;
  return std::make_unique<Inertia>(a, b);
}

}  // namespace tarvel
