// Volatility cone: current = the sample standard deviation of the last w log returns of the close (per
// period, not annualised; exactly 0 over equal returns), and over the last L values of current their
// min, median and max, and the percentile rank of current, 100 x (the share of the other L - 1 values
// strictly below it). Closes that are not positive are skipped. First value after w + L closes.
#include <algorithm>
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/log_returns.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/sorted_window.hpp"

namespace tarvel {
namespace {

class VolatilityCone final : public CandleIndicator<VolatilityCone> {
 public:
  VolatilityCone(std::size_t w, std::size_t lookback) : returns_(w), history_(lookback) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!is_positive_price(c.close)) return std::nullopt;
    const std::optional<double> r = prices_.push(c.close);
    if (!r || !std::isfinite(*r)) return std::nullopt;
    returns_.push(*r);
    if (!returns_.full()) return std::nullopt;
    const double current = std::sqrt(returns_.sample_variance());
    history_.push(current);
    if (!history_.full()) return std::nullopt;
    const std::span<const double> s = history_.sorted();
    const auto below = std::lower_bound(s.begin(), s.end(), current) - s.begin();
    const double rank = 100.0 * static_cast<double>(below) / static_cast<double>(s.size() - 1);
    return publish_finite(out_, current, history_.min(), history_.median(), history_.max(), rank);
  }
  std::size_t warmup_period() const noexcept override { return returns_.period() + history_.capacity(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  LogReturns prices_;
  ReturnWindow returns_;
  SortedWindow history_;
  OutputsOf<TypeId::VolatilityCone> out_;
};

}  // namespace

Made make_VolatilityCone(std::size_t w, std::size_t lookback) {
  constexpr std::string_view kMessage = "volatility cone window and lookback must both be >= 2";
  if (auto e = check_period(w, 2, kMessage)) return *e;
  if (auto e = check_period(lookback, 2, kMessage)) return *e;
  return std::make_unique<VolatilityCone>(w, lookback);
}

}  // namespace tarvel
