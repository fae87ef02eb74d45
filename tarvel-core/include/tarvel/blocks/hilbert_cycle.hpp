// Ehlers' Hilbert-transform estimate of the dominant cycle: a 4-bar weighted smoothing of the price, the
// detrender, the in-phase and quadrature components, their homodyne product and the period it implies,
// limited in its change per bar and to [6, 50] bars, then smoothed. MESA's adaptive averages and the
// Hilbert cycle members all run on this one pipeline.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tarvel {

class HilbertCycle {
 public:
  static constexpr std::size_t kTaps = 7;
  // The histories are rings of kRing > kTaps slots, all written at the slot of the input count: the
  // value k inputs ago sits at (count - k) mod kRing. A bar writes one slot per history instead of
  // moving them all, and the slot it writes is one no tap reads, so a step is undone by counting back.
  // Slots not written yet hold 0, as the first values of a history that starts late must read.
  static constexpr std::size_t kRing = 8;
  using History = std::array<double, kRing>;

  // Adds a price. True once the cycle steps ran on it (from the 10th input: 4 prices make the first
  // smoothed value, 7 smoothed values the first detrender); smoothed() is a value from the 4th.
  //
  // The pipeline multiplies price-sized values (Re and Im are products of I2 and Q2), so a price beyond
  // 1e150 in magnitude could overflow it and leave a non-finite state for good: such a price is refused,
  // the state stays as it was, and rejected() tells. A state that still fails to stay finite is rolled
  // back the same way.
  static constexpr double kLargestPrice = 1e150;

  bool push(double x) noexcept {
    if (!(std::fabs(x) <= kLargestPrice)) {
      rejected_ = true;
      return false;
    }
    // What a step overwrites besides the histories, so that a refused step is undone without a copy of
    // the whole state on every bar.
    const std::array<double, 6> before{i2_, q2_, re_, im_, period_, smooth_period_};
    const bool ran = step(x);
    rejected_ = !finite();
    if (rejected_) undo(before);
    return ran && !rejected_;
  }

  // Whether the last push was refused.
  bool rejected() const noexcept { return rejected_; }

 private:
  bool finite() const noexcept {
    return std::isfinite(ago(smooth_, 0)) && std::isfinite(ago(detrender_, 0)) && std::isfinite(ago(q1_, 0)) &&
           std::isfinite(i2_) && std::isfinite(q2_) && std::isfinite(re_) && std::isfinite(im_) &&
           std::isfinite(period_) && std::isfinite(smooth_period_);
  }

  // Undoes the last step: the count goes back (the slots it wrote are read again only once rewritten),
  // the values in `before` are restored.
  void undo(const std::array<double, 6>& before) noexcept {
    --count_;
    i2_ = before[0], q2_ = before[1], re_ = before[2], im_ = before[3];
    period_ = before[4], smooth_period_ = before[5];
  }

  bool step(double x) noexcept {
    ++count_;
    put(price_, x);
    if (count_ < 4) return false;
    put(smooth_, (4 * ago(price_, 0) + 3 * ago(price_, 1) + 2 * ago(price_, 2) + ago(price_, 3)) / 10);
    if (count_ < 3 + kTaps) return false;
    const double adj = 0.075 * std::clamp(period_, 6.0, 50.0) + 0.54;
    put(detrender_, hilbert(smooth_) * adj);
    put(q1_, hilbert(detrender_) * adj);
    put(i1_, ago(detrender_, 3));
    const double ji = hilbert(i1_) * adj;
    const double jq = hilbert(q1_) * adj;
    const double i2 = 0.2 * (ago(i1_, 0) - jq) + 0.8 * i2_;
    const double q2 = 0.2 * (ago(q1_, 0) + ji) + 0.8 * q2_;
    re_ = 0.2 * (i2 * i2_ + q2 * q2_) + 0.8 * re_;
    im_ = 0.2 * (i2 * q2_ - q2 * i2_) + 0.8 * im_;
    i2_ = i2;
    q2_ = q2;

    double raw = period_;
    if (std::fabs(re_) > kEpsilon && std::fabs(im_) > kEpsilon) raw = 2 * kPi / std::atan2(im_, re_);
    raw = std::min(raw, 1.5 * period_);
    raw = std::max(raw, 0.67 * period_);
    raw = std::clamp(raw, 6.0, 50.0);
    period_ = 0.2 * raw + 0.8 * period_;
    smooth_period_ = 0.33 * period_ + 0.67 * smooth_period_;
    return true;
  }

 public:

  std::size_t count() const noexcept { return count_; }
  // The newest smoothed price (from the 4th input).
  double smoothed() const noexcept { return ago(smooth_, 0); }
  double inphase() const noexcept { return ago(i1_, 0); }
  double quadrature() const noexcept { return ago(q1_, 0); }
  // The dominant-cycle period, and its second smoothing 0.33 * period + 0.67 * previous.
  double period() const noexcept { return period_; }
  double smooth_period() const noexcept { return smooth_period_; }

  static constexpr double kEpsilon = 2.220446049250313e-16;
  static constexpr double kPi = 3.141592653589793;
  static constexpr double kDegrees = 57.29577951308232;  // per radian

 private:
  // The value k inputs ago in a history (k < kRing), and the newest value written.
  double ago(const History& h, std::size_t k) const noexcept { return h[(count_ - k) & (kRing - 1)]; }
  void put(History& h, double v) noexcept { h[count_ & (kRing - 1)] = v; }
  // The four-tap Hilbert transformer over a history.
  double hilbert(const History& y) const noexcept {
    return 0.0962 * ago(y, 0) + 0.5769 * ago(y, 2) - 0.5769 * ago(y, 4) - 0.0962 * ago(y, 6);
  }

  std::size_t count_ = 0;
  History price_{}, smooth_{}, detrender_{}, q1_{}, i1_{};
  double i2_ = 0, q2_ = 0, re_ = 0, im_ = 0;
  double period_ = 0;         // bars
  double smooth_period_ = 0;  // bars
  bool rejected_ = false;
};

}  // namespace tarvel
