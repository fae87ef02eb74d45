// Ehlers' MESA adaptive moving average: a Hilbert-transform estimate of the dominant cycle's phase sets
// the smoothing factor of an exponential average (MAMA) and of a second one that follows it (FAMA).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/errors.hpp"

namespace tarvel {

class MesaAdaptive {
 public:
  // Inputs before the first value.
  static constexpr std::size_t kWarmup = 33;

  // The bounds of the smoothing factor must satisfy 0 < slow_limit <= fast_limit <= 1.
  static std::optional<CoreError> check_limits(double fast_limit, double slow_limit) noexcept {
    if (!(slow_limit > 0 && slow_limit <= fast_limit && fast_limit <= 1))
      return CoreError::invalid_period("fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1");
    return std::nullopt;
  }

  // Limits as check_limits accepts them.
  MesaAdaptive(double fast_limit, double slow_limit) noexcept : fast_(fast_limit), slow_(slow_limit) {}

  // Adds a price; true when mama() and fama() are values, from the kWarmup-th input on.
  bool push(double x) noexcept {
    ++count_;
    shift_in(price_, x);
    if (count_ < 4) return false;
    shift_in(smooth_, (4 * price_[0] + 3 * price_[1] + 2 * price_[2] + price_[3]) / 10);
    if (count_ < 3 + kTaps) {
      mama_ = fama_ = smooth_[0];
      return false;
    }
    const double adj = 0.075 * std::clamp(period_, 6.0, 50.0) + 0.54;
    shift_in(detrender_, hilbert(smooth_) * adj);
    shift_in(q1_, hilbert(detrender_) * adj);
    shift_in(i1_, detrender_[3]);
    const double ji = hilbert(i1_) * adj;
    const double jq = hilbert(q1_) * adj;
    const double i2 = 0.2 * (i1_[0] - jq) + 0.8 * i2_;
    const double q2 = 0.2 * (q1_[0] + ji) + 0.8 * q2_;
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

    const double phase = std::fabs(i1_[0]) > kEpsilon ? std::atan(q1_[0] / i1_[0]) * kDegrees : phase_;
    const double delta = std::max(1.0, phase_ - phase);
    phase_ = phase;
    const double alpha = std::max(slow_, fast_ / delta);
    mama_ = alpha * x + (1 - alpha) * mama_;
    fama_ = 0.5 * alpha * mama_ + (1 - 0.5 * alpha) * fama_;
    return count_ >= kWarmup;
  }

  double mama() const noexcept { return mama_; }
  double fama() const noexcept { return fama_; }

 private:
  static constexpr std::size_t kTaps = 7;
  static constexpr double kEpsilon = 2.220446049250313e-16;
  static constexpr double kPi = 3.141592653589793;
  static constexpr double kDegrees = 57.29577951308232;  // per radian
  using History = std::array<double, kTaps>;             // newest first

  template <std::size_t N>
  static void shift_in(std::array<double, N>& h, double v) noexcept {
    std::copy_backward(h.begin(), h.end() - 1, h.end());
    h[0] = v;
  }
  // The four-tap Hilbert transformer over a newest-first history.
  static double hilbert(const History& y) noexcept {
    return 0.0962 * y[0] + 0.5769 * y[2] - 0.5769 * y[4] - 0.0962 * y[6];
  }

  double fast_, slow_;
  std::size_t count_ = 0;
  std::array<double, 4> price_{};
  History smooth_{}, detrender_{}, q1_{}, i1_{};
  double i2_ = 0, q2_ = 0, re_ = 0, im_ = 0;
  double period_ = 0;  // smoothed dominant-cycle period, bars
  double phase_ = 0;   // degrees
  double mama_ = 0, fama_ = 0;
};

}  // namespace tarvel
