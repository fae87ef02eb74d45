// Quantitative qualitative estimation (QQE) with RSI period n, smoothing s and factor f, in its common
// published form: rsi_ma = EMA(s) of RSI(n) (Wilder); its bar-to-bar movement |rsi_ma - previous| is
// smoothed twice by EMA(2n - 1) and scaled by f into the band width dar. The long band rsi_ma - dar only
// rises while rsi_ma stays above it, the short band rsi_ma + dar only falls while rsi_ma stays below it;
// the trend turns up when rsi_ma crosses the previous short band, down when it crosses the previous long
// band (starting up), and trailing_line is the long band in an up trend, the short band in a down trend.
// Warm-up 5n + s - 3.
#include <algorithm>
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

// a crosses b between the previous and the current values (in either direction).
bool qqe_crosses(double a_prev, double b_prev, double a, double b) noexcept {
  return (a > b && a_prev <= b_prev) || (a < b && a_prev >= b_prev);
}

class Qqe final : public CloseIndicator<Qqe> {
 public:
  Qqe(std::size_t n, std::size_t s, double factor) noexcept
      : rsi_(n), rsi_ma_(s), movement_(2 * n - 1), width_(2 * n - 1), factor_(factor) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> ma = feed_finite(rsi_ma_, rsi_.push(x));
    if (!ma) return std::nullopt;
    const bool had_ma = has_ma_;
    const double ma_prev = ma_;
    ma_ = *ma;
    has_ma_ = true;
    if (!had_ma) return std::nullopt;
    const std::optional<double> dar = feed_finite(width_, movement_.push(std::fabs(*ma - ma_prev)));
    if (!dar) return std::nullopt;
    const double width = *dar * factor_;
    double long_band = *ma - width;
    double short_band = *ma + width;
    if (has_bands_) {
      if (ma_prev > long_ && *ma > long_) long_band = std::max(long_, long_band);
      if (ma_prev < short_ && *ma < short_) short_band = std::min(short_, short_band);
      if (qqe_crosses(ma_prev, short_prev_, *ma, short_))
        up_ = true;
      else if (qqe_crosses(long_prev_, ma_prev, long_, *ma))
        up_ = false;
      short_prev_ = short_;
      long_prev_ = long_;
    } else {
      short_prev_ = short_band;
      long_prev_ = long_band;
    }
    long_ = long_band;
    short_ = short_band;
    has_bands_ = true;
    return publish_finite(out_, *ma, up_ ? long_ : short_);
  }

  std::size_t warmup_period() const noexcept override {
    return rsi_.warmup() + rsi_ma_.period() + 2 * movement_.period() - 2;
  }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  RsiLine rsi_;
  SeededEma rsi_ma_;
  SeededEma movement_;
  SeededEma width_;
  double factor_;
  double ma_ = 0;  // the previous rsi_ma
  bool has_ma_ = false;
  double long_ = 0, short_ = 0;            // the bands of the previous bar
  double long_prev_ = 0, short_prev_ = 0;  // and of the bar before it
  bool has_bands_ = false;
  bool up_ = true;
  OutputsOf<TypeId::Qqe> out_;
};

}  // namespace

Made make_Qqe(std::size_t n, std::size_t s, double factor) {
  if (auto e = check_periods({n, s})) return *e;
  if (!std::isfinite(factor) || !(factor > 0)) return CoreError::invalid_period("QQE factor must be a finite positive value");
  return std::make_unique<Qqe>(n, s, factor);
}

}  // namespace tarvel
