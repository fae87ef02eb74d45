// Ehlers' two-pole recursive filters, the stages most of the cycle members are built from. The
// coefficients are computed once at construction; each push is O(1).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "tarvel/adapters.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// Two-pole Butterworth low-pass ("super smoother") with critical period P bars (P > 0, not
// necessarily whole): filt = c1 * mid(x, x1) + c2 * filt1 + c3 * filt2 once an input and two outputs
// precede x; the first two outputs are the inputs themselves.
class SuperSmootherFilter {
 public:
  explicit SuperSmootherFilter(double period) noexcept {
    const double a = std::exp(-kRootTwoPi / period);
    c2_ = 2 * a * std::cos(kRootTwoPi / period);
    c3_ = -a * a;
  }
  double push(double x) noexcept {
    // c1 m + c2 y1 + c3 y2 written about m (c1 = 1 - c2 - c3), so that a constant input is a fixed
    // point exactly instead of drifting by the rounding of the coefficients.
    const double m = safe_mid(x, x1_);
    const double y = count_ >= 2 ? m + c2_ * (y1_ - m) + c3_ * (y2_ - m) : x;
    if (count_ < 2) ++count_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }
  double value() const noexcept { return y1_; }

  static constexpr double kRootTwoPi = 4.442882938158366;  // sqrt(2) * pi

 private:
  double c2_, c3_;
  double x1_ = 0, y1_ = 0, y2_ = 0;
  int count_ = 0;
};

// Two-pole high-pass with cut-off period P bars: alpha = (cos w + sin w - 1) / cos w with
// w = 1.414 * pi / P; hp = (1 - alpha/2)^2 (x - 2 x1 + x2) + 2 (1 - alpha) hp1 - (1 - alpha)^2 hp2 from
// the third input on, 0 on the first two.
class HighpassFilter2 {
 public:
  explicit HighpassFilter2(double period) noexcept {
    const double w = kPiTimes1414 / period;
    const double alpha = (std::cos(w) + std::sin(w) - 1) / std::cos(w);
    const double h = 1 - alpha / 2;
    a_ = h * h;
    b_ = 2 * (1 - alpha);
    c_ = -(1 - alpha) * (1 - alpha);
  }
  double push(double x) noexcept {
    const double y = count_ >= 2 ? a_ * (x - 2 * x1_ + x2_) + b_ * y1_ + c_ * y2_ : 0.0;
    if (count_ < 2) ++count_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

  static constexpr double kPiTimes1414 = 4.442212012175967;  // 1.414 * pi, Ehlers' constant

 private:
  double a_, b_, c_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
  int count_ = 0;
};

// Ehlers' roofing filter: the two-pole high-pass with period hp, then the super smoother with period lp.
class Roofing {
 public:
  Roofing(double lp, double hp) noexcept : hp_(hp), ss_(lp) {}
  double push(double x) noexcept { return ss_.push(hp_.push(x)); }

 private:
  HighpassFilter2 hp_;
  SuperSmootherFilter ss_;
};

// Ehlers' band-pass around period P with fractional bandwidth d (Ehlers and Way, "Empirical Mode
// Decomposition"): beta = cos(2 pi / P), gamma = 1 / cos(4 pi d / P), alpha = gamma - sqrt(gamma^2 - 1);
// bp = 0.5 (1 - alpha)(x - x2) + beta (1 + alpha) bp1 - alpha bp2 from the third input on, 0 before.
// The filter is stable only while cos(4 pi d / P) > 0, that is P > 8 d (stable() tells).
class Bandpass {
 public:
  Bandpass(double period, double bandwidth) noexcept {
    constexpr double kTwoPi = 6.283185307179586;
    const double c = std::cos(2 * kTwoPi * bandwidth / period);
    stable_ = c > 0;
    const double gamma = 1 / c;
    alpha_ = stable_ ? gamma - std::sqrt(gamma * gamma - 1) : 0;
    beta_ = std::cos(kTwoPi / period);
  }
  static bool stable(double period, double bandwidth) noexcept { return Bandpass(period, bandwidth).stable_; }
  double push(double x) noexcept {
    const double y =
        count_ >= 2 ? 0.5 * (1 - alpha_) * (x - x2_) + beta_ * (1 + alpha_) * y1_ - alpha_ * y2_ : 0.0;
    if (count_ < 2) ++count_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double alpha_, beta_;
  bool stable_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
  int count_ = 0;
};

// Ehlers' four-element Laguerre filter with damping gamma (0 <= gamma <= 1): L0 follows the input as an
// EMA with alpha = 1 - gamma, each later element is an all-pass stage of the one before, and the output
// is (L0 + 2 L1 + 2 L2 + L3) / 6. All elements start at the first input.
class LaguerreStages {
 public:
  double push(double x, double gamma) noexcept {
    if (!seeded_) {
      l_ = {x, x, x, x};
      seeded_ = true;
    }
    const std::array<double, 4> p = l_;
    l_[0] = (1 - gamma) * x + gamma * p[0];
    for (std::size_t k = 1; k < 4; ++k) l_[k] = -gamma * l_[k - 1] + p[k - 1] + gamma * p[k];
    return value();
  }
  double value() const noexcept { return (l_[0] + 2 * l_[1] + 2 * l_[2] + l_[3]) / 6; }
  const std::array<double, 4>& elements() const noexcept { return l_; }

 private:
  std::array<double, 4> l_{};
  bool seeded_ = false;
};

// Ehlers' automatic gain control: a peak that decays by `decay` per bar unless the new magnitude
// exceeds it; the value divided by the peak (0 while the peak is 0, when the value is 0 too).
class AutomaticGain {
 public:
  explicit AutomaticGain(double decay) noexcept : decay_(decay) {}
  double push(double v) noexcept {
    peak_ = std::max(decay_ * peak_, std::fabs(v));
    return peak_ > 0 ? v / peak_ : 0.0;
  }

 private:
  double decay_;
  double peak_ = 0;
};

// A close indicator that is one filter F of the close (F::push(x) -> the filtered value), valued from
// the first close.
template <class F>
class FilterOfClose final : public CloseIndicator<FilterOfClose<F>> {
 public:
  template <class... A>
  explicit FilterOfClose(A... args) : filter_(args...) {}
  // A value that overflowed (closes near the largest double) is not published.
  std::optional<double> on_close(double x) noexcept {
    const double y = filter_.push(x);
    if (!std::isfinite(y)) return std::nullopt;
    return y;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  F filter_;
};

}  // namespace tarvel
