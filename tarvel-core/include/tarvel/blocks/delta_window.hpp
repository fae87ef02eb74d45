// The value n inputs ago (the core of momentum and the rates of change): a ring of n + 1 values.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

// 100 (x - past) / past, the rate of change in percent; 0 when past is 0.
inline double percent_change(double x, double past) noexcept { return past == 0 ? 0.0 : 100 * (x - past) / past; }

class DeltaWindow {
 public:
  // n >= 1 (and below the largest std::size_t).
  explicit DeltaWindow(std::size_t n) : ring_(n + 1) {}

  // Adds x; the value n inputs before it, once n + 1 values are held.
  std::optional<double> push(double x) noexcept {
    ring_.push(x);
    if (!ring_.full()) return std::nullopt;
    return ring_.oldest();
  }

  std::size_t period() const noexcept { return ring_.capacity() - 1; }

 private:
  RingWindow ring_;
};

// Base of the close indicators that compare the close with the close n bars before it: the value is
// D::compare(x, x_n) from the (n + 1)-th close on (nothing when it overflows).
template <class D>
class LagIndicator : public CloseIndicator<D> {
 public:
  explicit LagIndicator(std::size_t n) : lag_(n) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> past = lag_.push(x);
    if (!past) return std::nullopt;
    const double v = D::compare(x, *past);
    if (!std::isfinite(v)) return std::nullopt;  // an overflow of extreme prices gives no value
    return v;
  }
  std::size_t warmup_period() const noexcept override { return lag_.period() + 1; }

 private:
  DeltaWindow lag_;
};

}  // namespace tarvel
