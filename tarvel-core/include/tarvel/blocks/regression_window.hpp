// Ordinary least squares of the last n values on the abscissae 0 (oldest) ... n - 1 (newest), from
// running sums of shifted values updated in O(1) and re-summed exactly every n pushes (the shift then
// moves to the window mean).
//
// A constant window (the last n values all equal) is fitted exactly: slope 0, every fitted value the
// constant, no residual. Two points always lie on their line, so n = 2 leaves no residual either. When
// the residual sum from the running sums is tiny against the squares that passed through them (mostly
// rounding residue), it is recomputed from the window's values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/window_block.hpp"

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
    equal_run_.push(y, ring_.capacity());
    const double d = y - shift_;
    passed_ += d * d;
    if (std::optional<double> old = ring_.push(y)) {
      // Every held value moves one abscissa down; the oldest (at 0) leaves, d enters at n - 1.
      const double d_old = *old - shift_;
      passed_ += d_old * d_old;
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

  // True when the held values are all equal.
  bool constant() const noexcept { return equal_run_.covers(ring_.size()); }

  // The fitted line of the held values, as a value: what slope(), intercept() and fitted() give, read
  // from sums a block loop may hold in registers.
  struct Line {
    double n, sum_x, denominator, shift, sy, sxy;
    bool constant;
    double last;  // the newest value
    std::size_t length;

    std::size_t period() const noexcept { return length; }
    double slope() const noexcept { return constant ? 0.0 : (n * sxy - sum_x * sy) / denominator; }
    double intercept() const noexcept { return constant ? last : (sy - slope() * sum_x) / n + shift; }
    double fitted(double x) const noexcept { return intercept() + slope() * x; }
  };
  using View = Line;

  // The following are meaningful once full.
  Line line() const noexcept {
    return {n_, sum_x_, denominator_, shift_, sy_, sxy_, constant(), equal_run_.last(), ring_.capacity()};
  }
  double slope() const noexcept { return line().slope(); }
  // The fitted value at abscissa 0 (the oldest value).
  double intercept() const noexcept { return line().intercept(); }
  // The fitted value at abscissa x (n - 1 is the newest bar, n one step ahead).
  double fitted(double x) const noexcept { return line().fitted(x); }

  // push() for each finite x[i] of a block and, once full, statistic(line(), x[i]) into values[i] and
  // present[i] when finite; a value that is not finite is not pushed and gives nothing (NaN, 0), as does
  // a statistic that is not finite. The same results as push() one by one, with the running sums kept
  // in registers once the window is full.
  template <class Statistic>
  TARVEL_BLOCK_LOOP void push_finite_block(const double* x, std::size_t count, Statistic&& statistic,
                                           double* values, std::uint8_t* present) noexcept {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const auto put = [&](std::size_t i, double v) noexcept { put_finite(values, present, i, v); };
    const auto view = [](const RegressionWindow& w) noexcept { return w.line(); };
    std::size_t i = fill_window(*this, view, statistic, x, count, values, present);
    if (i == count) return;
    double* const data = ring_.storage();
    const std::size_t cap = ring_.capacity();
    const double last_x = n_ - 1;
    std::size_t head = ring_.oldest_index(), since = since_resum_;
    double shift = shift_, sy = sy_, sxy = sxy_, syy = syy_, passed = passed_;
    EqualRun run = equal_run_;
    // One bar: the update of push() on the sums held here.
    const auto step = [&](double y) noexcept {
      run.push(y, cap);
      const double d = y - shift;
      passed += d * d;
      const double d_old = data[head] - shift;
      data[head] = y;
      head = head + 1 == cap ? 0 : head + 1;
      passed += d_old * d_old;
      sy -= d_old;
      sxy -= sy;
      syy -= d_old * d_old;
      sxy += last_x * d;
      sy += d;
      syy += d * d;
    };
    const auto value = [&](double y) noexcept {
      return statistic(Line{n_, sum_x_, denominator_, shift, sy, sxy, run.covers(cap), run.last(), cap}, y);
    };
    while (i < count) {
      // A whole stretch between two re-summations, all of it finite and in this block: the window of
      // the re-summation at its end is that stretch, in order, so its sums are taken from the inputs
      // beside the running updates (the same additions in the same order as resum()), instead of after
      // them: the two chains of additions overlap.
      if (const std::optional<double> mean = since == 0 ? stretch_mean(x, i, count, cap) : std::nullopt) {
        const double* seg = x + i;
        const double next_shift = *mean;
        double ny = 0, nxy = 0, nyy = 0, at = 0;
        for (std::size_t k = 0; k + 1 < cap; ++k, ++i) {
          const double y = seg[k];
          const double e = y - next_shift;
          ny += e;
          nxy += at * e;
          nyy += e * e;
          at += 1;
          step(y);
          put(i, value(y));
        }
        const double y = seg[cap - 1];
        const double e = y - next_shift;
        ny += e;
        nxy += at * e;
        nyy += e * e;
        step(y);  // its sums give way to the re-summed ones
        shift = next_shift, sy = ny, sxy = nxy, syy = nyy, passed = nyy;
        put(i, value(y));
        ++i;
        continue;
      }
      const double y = x[i];
      if (!std::isfinite(y)) {
        put(i, kNaN);
        ++i;
        continue;
      }
      step(y);
      if (++since == cap) {
        since = 0;
        ring_.set_oldest_index(head);
        resum();
        shift = shift_, sy = sy_, sxy = sxy_, syy = syy_, passed = passed_;
      }
      put(i, value(y));
      ++i;
    }
    ring_.set_oldest_index(head);
    since_resum_ = since;
    shift_ = shift, sy_ = sy, sxy_ = sxy, syy_ = syy, passed_ = passed;
    equal_run_ = run;
  }
  // Squared correlation of the values with their abscissae; 0 when the values are all equal.
  double r_squared() const noexcept {
    const double cov = n_ * sxy_ - sum_x_ * sy_;
    const double var_y = n_ * syy_ - sy_ * sy_;
    if (constant() || !(var_y > 0)) return 0;
    return std::min(1.0, cov * cov / (denominator_ * var_y));
  }
  // Sum of squared residuals of the fit, never negative.
  double residual_sum_squares() const noexcept {
    if (constant() || ring_.capacity() == 2) return 0;
    const double syy = syy_ - sy_ * sy_ / n_;
    const double sxy = sxy_ - sum_x_ * sy_ / n_;
    const double rss = syy - sxy * sxy / (denominator_ / n_);
    if (rss * 0x1p24 > passed_) return rss;
    return direct_residual_sum_squares();
  }

 private:
  // The residual sum of squares from the window's values, in two passes (the line, then the residuals).
  double direct_residual_sum_squares() const noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    const double mean_y = sum / n_, mean_x = (n_ - 1) / 2;
    double sxy = 0, x = 0;
    ring_.for_each([&](double v) {
      sxy += (x - mean_x) * (v - mean_y);
      x += 1;
    });
    const double slope = sxy / (denominator_ / n_);
    double rss = 0;
    x = 0;
    ring_.for_each([&](double v) {
      const double r = v - mean_y - slope * (x - mean_x);
      rss += r * r;
      x += 1;
    });
    return rss;
  }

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
    passed_ = syy_;
  }

  RingWindow ring_;
  double n_;
  double sum_x_;        // sum of 0 .. n - 1
  double sum_xx_;       // sum of squares of 0 .. n - 1
  double denominator_;  // n sum_xx - sum_x^2
  double shift_ = 0;
  double sy_ = 0, sxy_ = 0, syy_ = 0;  // of the shifted values
  double passed_ = 0;        // sum of squares of every shifted value added or removed since the last re-summation
  EqualRun equal_run_;            // tells a constant window
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

}  // namespace tarvel
