// The phase of the dominant cycle measured on the Hilbert pipeline (HilbertCycle): the smoothed prices
// of one whole cycle (the rounded smoothed period, at most 50 bars) are correlated with a sine and a
// cosine of that period, and the phase is the angle of the result, advanced by a quarter cycle and by
// one bar of the smoother's lag and kept in (-45, 315] degrees. The steps follow TA-Lib's
// HT_DCPHASE, including how a zero cosine part moves the previous phase by 90 degrees.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "tarvel/blocks/hilbert_cycle.hpp"

namespace tarvel {

class HilbertPhase {
 public:
  // Inputs before the first phase.
  static constexpr std::size_t kWarmup = 50;
  static constexpr std::size_t kCycleMax = 50;  // bars of history kept

  // Adds a price; true when phase() is a value.
  bool push(double x) noexcept {
    if (!cycle_.push(x)) return false;
    smooth_[next_] = cycle_.smoothed();
    const std::size_t newest = next_;
    next_ = next_ + 1 == kCycleMax ? 0 : next_ + 1;

    const double sp = cycle_.smooth_period();
    const auto bars = static_cast<std::size_t>(sp + 0.5);  // sp <= 50
    double real = 0, imag = 0;
    std::size_t k = newest;
    for (std::size_t i = 0; i < bars; ++i) {
      const double angle = static_cast<double>(i) * (2 * HilbertCycle::kPi) / static_cast<double>(bars);
      real += std::sin(angle) * smooth_[k];
      imag += std::cos(angle) * smooth_[k];
      k = k == 0 ? kCycleMax - 1 : k - 1;
    }
    previous_ = phase_;
    if (std::fabs(imag) > 0) {
      phase_ = std::atan(real / imag) * HilbertCycle::kDegrees;
    } else if (real < 0) {
      phase_ -= 90;
    } else if (real > 0) {
      phase_ += 90;
    }
    phase_ += 90;
    phase_ += 360 / sp;  // the smoother lags one bar; sp >= 1.2 once the pipeline runs
    if (imag < 0) phase_ += 180;
    if (phase_ > 315) phase_ -= 360;
    return cycle_.count() >= kWarmup;
  }

  const HilbertCycle& cycle() const noexcept { return cycle_; }
  // Degrees, of this bar and of the bar before.
  double phase() const noexcept { return phase_; }
  double previous_phase() const noexcept { return previous_; }

 private:
  HilbertCycle cycle_;
  std::array<double, kCycleMax> smooth_{};
  std::size_t next_ = 0;
  double phase_ = 0, previous_ = 0;
};

inline constexpr double kDegreesToRadians = 0.017453292519943295;

}  // namespace tarvel
