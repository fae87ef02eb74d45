// Hilbert-transform trend versus cycle mode (Ehlers): 1 in a trend, 0 in a cycle. TA-Lib's
// HT_TRENDMODE: a cycle is assumed after a crossing of the sine and lead sine, for half a period
// after it, and while the phase advances at the rate the period implies; a smoothed price 1.5 % or
// more away from the instantaneous trendline (the mean close over one period, WMA-smoothed) is a trend.
#include <array>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hilbert_phase.hpp"

namespace tarvel {
namespace {

class HtTrendMode final : public CloseIndicator<HtTrendMode> {
 public:
  std::optional<double> on_close(double x) noexcept {
    const bool ready = phase_.push(x);
    if (phase_.cycle().rejected()) return std::nullopt;
    closes_[next_] = x;
    const std::size_t newest = next_;
    next_ = next_ + 1 == HilbertPhase::kCycleMax ? 0 : next_ + 1;
    if (phase_.cycle().count() < 10) return std::nullopt;  // the pipeline has not run yet

    const double prev_sine = sine_, prev_lead = lead_;
    const double deg = phase_.phase();
    sine_ = std::sin(deg * kDegreesToRadians);
    lead_ = std::sin((deg + 45) * kDegreesToRadians);

    const double sp = phase_.cycle().smooth_period();
    const auto bars = static_cast<std::size_t>(sp + 0.5);
    double mean = 0;
    std::size_t k = newest;
    for (std::size_t i = 0; i < bars; ++i) {
      mean += closes_[k];
      k = k == 0 ? HilbertPhase::kCycleMax - 1 : k - 1;
    }
    if (bars > 0) mean /= static_cast<double>(bars);
    const double trendline = (4 * mean + 3 * trend_[0] + 2 * trend_[1] + trend_[2]) / 10;
    trend_ = {mean, trend_[0], trend_[1]};

    bool trend = true;
    if ((sine_ > lead_ && prev_sine <= prev_lead) || (sine_ < lead_ && prev_sine >= prev_lead)) {
      days_in_trend_ = 0;
      trend = false;
    }
    ++days_in_trend_;
    if (days_in_trend_ < 0.5 * sp) trend = false;
    const double advance = deg - phase_.previous_phase();
    if (sp != 0 && advance > 0.67 * 360 / sp && advance < 1.5 * 360 / sp) trend = false;
    const double smooth = phase_.cycle().smoothed();
    if (trendline != 0 && std::fabs((smooth - trendline) / trendline) >= 0.015) trend = true;
    if (!ready) return std::nullopt;
    return trend ? 1.0 : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return HilbertPhase::kWarmup; }

 private:
  HilbertPhase phase_;
  std::array<double, HilbertPhase::kCycleMax> closes_{};
  std::size_t next_ = 0;
  std::array<double, 3> trend_{};  // the last three period means, newest first
  double sine_ = 0, lead_ = 0;
  double days_in_trend_ = 0;
};

}  // namespace

Made make_HtTrendMode() { return std::make_unique<HtTrendMode>(); }

}  // namespace tarvel
