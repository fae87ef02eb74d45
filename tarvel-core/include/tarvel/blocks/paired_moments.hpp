// Means, variances and the covariance of the last n (x, y) pairs, and the least-squares slope of y on x,
// from running sums of values shifted by a point near the window's centre (the first pair, then the
// window means at each exact re-summation every n pushes). A coordinate that is constant over the window
// has variance and covariance exactly 0.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class PairedMoments {
 public:
  // n >= 1 pairs.
  explicit PairedMoments(std::size_t n) : ring_(n) {}

  void push(double x, double y) noexcept {
    if (!has_shift_) {
      kx_ = x;
      ky_ = y;
      has_shift_ = true;
    }
    run_x_.push(x, ring_.capacity());
    run_y_.push(y, ring_.capacity());
    if (std::optional<Pair> old = ring_.push({x, y})) add(old->x - kx_, old->y - ky_, -1.0);
    add(x - kx_, y - ky_, 1.0);
    if (++since_resum_ == ring_.capacity()) resum();
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  std::size_t size() const noexcept { return ring_.size(); }
  bool full() const noexcept { return ring_.full(); }

  // The following need size() >= 1; divisor size() (population moments).
  double mean_x() const noexcept { return kx_ + sx_ / count(); }
  double mean_y() const noexcept { return ky_ + sy_ / count(); }
  double variance_x() const noexcept { return constant_x() ? 0.0 : positive(sxx_ / count() - square(sx_ / count())); }
  double variance_y() const noexcept { return constant_y() ? 0.0 : positive(syy_ / count() - square(sy_ / count())); }
  double covariance() const noexcept {
    if (constant_x() || constant_y()) return 0;
    return sxy_ / count() - (sx_ / count()) * (sy_ / count());
  }
  // Least-squares slope of y on x; nothing when x does not vary over the window.
  std::optional<double> slope() const noexcept {
    const double v = variance_x();
    if (!(v > 0)) return std::nullopt;
    return covariance() / v;
  }

 private:
  struct Pair {
    double x, y;
  };

  static double square(double v) noexcept { return v * v; }
  static double positive(double v) noexcept { return v > 0 ? v : 0.0; }
  double count() const noexcept { return static_cast<double>(ring_.size()); }
  bool constant_x() const noexcept { return run_x_.covers(ring_.size()); }
  bool constant_y() const noexcept { return run_y_.covers(ring_.size()); }

  void add(double dx, double dy, double sign) noexcept {
    sx_ += sign * dx;
    sy_ += sign * dy;
    sxx_ += sign * dx * dx;
    syy_ += sign * dy * dy;
    sxy_ += sign * dx * dy;
  }

  void resum() noexcept {
    since_resum_ = 0;
    double tx = 0, ty = 0;
    ring_.for_each([&](const Pair& p) {
      tx += p.x;
      ty += p.y;
    });
    kx_ = tx / count();
    ky_ = ty / count();
    sx_ = sy_ = sxx_ = syy_ = sxy_ = 0;
    ring_.for_each([&](const Pair& p) { add(p.x - kx_, p.y - ky_, 1.0); });
  }

  Ring<Pair> ring_;
  EqualRun run_x_, run_y_;
  double kx_ = 0, ky_ = 0;                              // the shifts
  double sx_ = 0, sy_ = 0, sxx_ = 0, syy_ = 0, sxy_ = 0;  // of the shifted values
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

}  // namespace tarvel
