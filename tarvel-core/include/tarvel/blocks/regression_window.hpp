// Ordinary least squares of the last n values on the abscissae 0 (oldest) ... n - 1 (newest), from
// running sums of shifted values updated in O(1) and re-summed exactly every n pushes (the shift then
// moves to the window mean).
#pragma once

#include <algorithm>
#include <cstddef>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class RegressionWindow {
 public:
  // n >= 2.
  explicit RegressionWindow(std::size_t n)
      : ring_(n),
        n_(static_cast<double>(n)),
        sum_x_(n_ * (n_ - 1) / 2),
        sum_xx_((n_ - 1) * n_ * (2 * n_ - 1) / 6),
        denominator_(n_ * sum_xx_ - sum_x_ * sum_x_) {}

  void push(double y) noexcept {
    if (!has_shift_) {
      shift_ = y;
      has_shift_ = true;
    }
    const double d = y - shift_;
    if (std::optional<double> old = ring_.push(y)) {
      // Every held value moves one abscissa down; the oldest (at 0) leaves, d enters at n - 1.
      const double d_old = *old - shift_;
      sy_ -= d_old;
      sxy_ -= sy_;
      syy_ -= d_old * d_old;
      sxy_ += (n_ - 1) * d;
    } else {
      sxy_ += static_cast<double>(ring_.size() - 1) * d;
    }
    sy_ += d;
    syy_ += d * d;
    if (++since_resum_ == ring_.capacity()) {
      since_resum_ = 0;
      resum();
    }
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  bool full() const noexcept { return ring_.full(); }
  const RingWindow& window() const noexcept { return ring_; }

  // The following are meaningful once full.
  double slope() const noexcept { return (n_ * sxy_ - sum_x_ * sy_) / denominator_; }
  // The fitted value at abscissa 0 (the oldest value).
  double intercept() const noexcept { return (sy_ - slope() * sum_x_) / n_ + shift_; }
  // The fitted value at abscissa x (n - 1 is the newest bar, n one step ahead).
  double fitted(double x) const noexcept { return intercept() + slope() * x; }
  // Squared correlation of the values with their abscissae; 0 when the values are all equal.
  double r_squared() const noexcept {
    const double cov = n_ * sxy_ - sum_x_ * sy_;
    const double var_y = n_ * syy_ - sy_ * sy_;
    if (!(var_y > 0)) return 0;
    return std::min(1.0, cov * cov / (denominator_ * var_y));
  }
  // Sum of squared residuals of the fit, never negative.
  double residual_sum_squares() const noexcept {
    const double syy = syy_ - sy_ * sy_ / n_;
    const double sxy = sxy_ - sum_x_ * sy_ / n_;
    return std::max(0.0, syy - sxy * sxy / (denominator_ / n_));
  }

 private:
  void resum() noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    shift_ = sum / static_cast<double>(ring_.size());
    sy_ = sxy_ = syy_ = 0;
    double x = 0;
    ring_.for_each([&](double v) {
      const double d = v - shift_;
      sy_ += d;
      sxy_ += x * d;
      syy_ += d * d;
      x += 1;
    });
  }

  RingWindow ring_;
  double n_;
  double sum_x_;        // sum of 0 .. n - 1
  double sum_xx_;       // sum of squares of 0 .. n - 1
  double denominator_;  // n sum_xx - sum_x^2
  double shift_ = 0;
  double sy_ = 0, sxy_ = 0, syy_ = 0;  // of the shifted values
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

}  // namespace tarvel
