// Ehlers' MESA adaptive moving average: a Hilbert-transform estimate of the dominant cycle's phase sets
// the smoothing factor of an exponential average (MAMA) and of a second one that follows it (FAMA).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/hilbert_cycle.hpp"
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
    if (!cycle_.push(x)) {
      if (cycle_.rejected()) return false;
      if (cycle_.count() >= 4) mama_ = fama_ = cycle_.smoothed();
      return false;
    }
    const double phase = std::fabs(cycle_.inphase()) > HilbertCycle::kEpsilon
                             ? std::atan(cycle_.quadrature() / cycle_.inphase()) * HilbertCycle::kDegrees
                             : phase_;
    const double delta = std::max(1.0, phase_ - phase);
    phase_ = phase;
    const double alpha = std::max(slow_, fast_ / delta);
    mama_ = alpha * x + (1 - alpha) * mama_;
    fama_ = 0.5 * alpha * mama_ + (1 - 0.5 * alpha) * fama_;
    return cycle_.count() >= kWarmup;
  }

  double mama() const noexcept { return mama_; }
  double fama() const noexcept { return fama_; }

 private:
  double fast_, slow_;
  HilbertCycle cycle_;
  double phase_ = 0;   // degrees
  double mama_ = 0, fama_ = 0;
};

}  // namespace tarvel
