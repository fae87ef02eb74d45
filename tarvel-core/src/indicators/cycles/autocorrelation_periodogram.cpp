// Ehlers' autocorrelation periodogram (Cycle Analytics for Traders, ch. 8): the dominant cycle period in
// bars. The close goes through a roofing filter (high-pass max_period, super smoother min_period); the
// Pearson correlation of the newest 3 filter values with the 3 values `lag` bars earlier is taken for
// every lag up to max_period; for each period p in [min, max] the squared magnitude of the discrete
// Fourier transform of the correlations of lags 3 .. max at p is smoothed (0.2 power^2 + 0.8 previous),
// normalised by a peak that decays by 0.995 per bar, and the value is the centre of gravity of the
// periods whose normalised power is at least 0.5. While no period reaches that (no movement yet), the
// previous value is held, and there is no value before the first. O(max^2) per bar; the sine and cosine
// table is built once when it is small, else the terms are computed as needed.
#include <algorithm>
#include <cmath>
#include <memory>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

constexpr std::size_t kPeriodogramAvgLength = 3;
constexpr std::size_t kPeriodogramMaxTable = std::size_t{1} << 20;
constexpr double kPeriodogramTwoPi = 6.283185307179586;

class AutocorrelationPeriodogram final : public CloseIndicator<AutocorrelationPeriodogram> {
 public:
  AutocorrelationPeriodogram(std::size_t lo, std::size_t hi)
      : lo_(lo), hi_(hi), roof_(static_cast<double>(lo), static_cast<double>(hi)), filt_(hi + kPeriodogramAvgLength),
        corr_(std::make_unique<double[]>(hi + 1)), smoothed_(std::make_unique<double[]>(hi - lo + 1)) {
    const std::size_t periods = hi - lo + 1, lags = hi - kPeriodogramAvgLength + 1;
    if (periods * lags <= kPeriodogramMaxTable) {
      cos_ = std::make_unique<double[]>(periods * lags);
      sin_ = std::make_unique<double[]>(periods * lags);
      for (std::size_t p = 0; p < periods; ++p)
        for (std::size_t k = 0; k < lags; ++k) {
          const double a = angle(p, k);
          cos_[p * lags + k] = std::cos(a);
          sin_[p * lags + k] = std::sin(a);
        }
    }
  }

  std::optional<double> on_close(double x) noexcept {
    filt_.push(roof_.push(x));
    if (!filt_.full()) return std::nullopt;
    for (std::size_t lag = 0; lag <= hi_; ++lag) corr_[lag] = correlation(lag);

    const std::size_t periods = hi_ - lo_ + 1, lags = hi_ - kPeriodogramAvgLength + 1;
    peak_ *= 0.995;
    for (std::size_t p = 0; p < periods; ++p) {
      double c = 0, s = 0;
      for (std::size_t k = 0; k < lags; ++k) {
        const double r = corr_[k + kPeriodogramAvgLength];
        if (cos_) {
          c += r * cos_[p * lags + k];
          s += r * sin_[p * lags + k];
        } else {
          c += r * std::cos(angle(p, k));
          s += r * std::sin(angle(p, k));
        }
      }
      const double sq = c * c + s * s;
      smoothed_[p] = 0.2 * sq * sq + 0.8 * smoothed_[p];
      peak_ = std::max(peak_, smoothed_[p]);
    }
    double spx = 0, sp = 0;
    if (peak_ > 0) {
      for (std::size_t p = 0; p < periods; ++p) {
        const double pwr = smoothed_[p] / peak_;
        if (pwr >= 0.5) {
          spx += static_cast<double>(lo_ + p) * pwr;
          sp += pwr;
        }
      }
    }
    if (sp > 0 && std::isfinite(spx / sp)) cycle_ = std::clamp(spx / sp, static_cast<double>(lo_), static_cast<double>(hi_));
    return cycle_;
  }
  std::size_t warmup_period() const noexcept override { return filt_.capacity(); }

 private:
  double angle(std::size_t p, std::size_t k) const noexcept {
    return kPeriodogramTwoPi * static_cast<double>(k + kPeriodogramAvgLength) / static_cast<double>(lo_ + p);
  }
  // Pearson correlation of filt_0..2 with filt_lag..lag+2 (newest-first); 0 when either is flat.
  double correlation(std::size_t lag) const noexcept {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < kPeriodogramAvgLength; ++i) {
      const double a = filt_.ago(i), b = filt_.ago(lag + i);
      sx += a;
      sy += b;
      sxx += a * a;
      syy += b * b;
      sxy += a * b;
    }
    constexpr double m = kPeriodogramAvgLength;
    const double den = (m * sxx - sx * sx) * (m * syy - sy * sy);
    return den > 0 ? (m * sxy - sx * sy) / std::sqrt(den) : 0.0;
  }

  std::size_t lo_, hi_;
  Roofing roof_;
  RingWindow filt_;
  std::unique_ptr<double[]> corr_, smoothed_, cos_, sin_;
  double peak_ = 0;
  std::optional<double> cycle_;
};

}  // namespace

Made make_AutocorrelationPeriodogram(std::size_t lo, std::size_t hi) {
  if (auto e = check_period(lo)) return *e;
  if (auto e = check_period(hi)) return *e;
  if (!(kPeriodogramAvgLength < lo && lo < hi))
    return CoreError::invalid_period("autocorrelation periodogram needs AvgLength < min_period < max_period");
  return std::make_unique<AutocorrelationPeriodogram>(lo, hi);
}

}  // namespace tarvel
