// Mean, variance and higher central moments of the last n values from running sums of the powers of
// (x - K). The shift K is the first value, then the window mean at each exact re-summation (every n
// pushes), which keeps the cancellation in S2/n - (S1/n)^2 and its higher-order analogues small.
//
// Two windows get exact answers instead of what the sums leave over:
// - a constant window (the last n values all equal) has exactly its value as mean and 0 as every
//   central moment;
// - a window whose variance is tiny against the squares that passed through the sums since the last
//   re-summation (the sums then hold mostly rounding residue) is re-summed at once, re-centred on its
//   own mean, so the moments come from its values again.
#pragma once

#include <algorithm>
#include <array>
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

// kPowers is the highest power summed: 2 for mean and variance, 3 for skewness, 4 for kurtosis.
template <int kPowers>
class ShiftedPowerSums {
  static_assert(kPowers >= 2 && kPowers <= 4);

 public:
  // n >= 1.
  explicit ShiftedPowerSums(std::size_t n) : ring_(n) {}

  void push(double x) noexcept {
    if (!has_shift_) {
      shift_ = x;
      has_shift_ = true;
    }
    equal_run_.push(x, ring_.capacity());
    if (std::optional<double> old = ring_.push(x)) add(*old - shift_, -1.0);
    add(x - shift_, 1.0);
    if (++since_resum_ == ring_.capacity() || (!constant() && lost_digits())) {
      since_resum_ = 0;
      resum();
    }
  }

  // True when the held values are all equal.
  bool constant() const noexcept { return equal_run_.covers(ring_.size()); }

  std::size_t period() const noexcept { return ring_.capacity(); }
  std::size_t size() const noexcept { return ring_.size(); }
  bool full() const noexcept { return ring_.full(); }
  const RingWindow& window() const noexcept { return ring_; }

  // The moments of the held values, as a value: what mean(), variance() and the others give, read from
  // sums a block loop may hold in registers.
  struct Moments {
    std::array<double, kPowers> s;
    double shift, n;  // n: the count of values held
    bool constant;
    double last;  // the newest value
    double a;     // s[0] / n, divided once for all that read it

    // The following need n >= 1 (sample_variance: n >= 2).
    double mean() const noexcept { return constant ? last : shift + a; }
    // Population variance (divisor n), never negative.
    double variance() const noexcept {
      if (constant) return 0;
      return std::max(0.0, s[1] / n - a * a);
    }
    double stddev() const noexcept { return std::sqrt(variance()); }
    // Sample variance (divisor n - 1), never negative.
    double sample_variance() const noexcept {
      if (constant) return 0;
      return std::max(0.0, (s[1] - s[0] * s[0] / n) / (n - 1));
    }
    // Third central moment, divisor n.
    double central_moment3() const noexcept
      requires(kPowers >= 3)
    {
      if (constant) return 0;
      return s[2] / n - 3 * a * (s[1] / n) + 2 * a * a * a;
    }
    // Fourth central moment, divisor n; never negative.
    double central_moment4() const noexcept
      requires(kPowers >= 4)
    {
      if (constant) return 0;
      const double a2 = a * a;
      return std::max(0.0, s[3] / n - 4 * a * (s[2] / n) + 6 * a2 * (s[1] / n) - 3 * a2 * a2);
    }
  };
  using View = Moments;

  Moments moments() const noexcept {
    const double n = count();
    return {s_, shift_, n, constant(), equal_run_.last(), s_[0] / n};
  }
  double mean() const noexcept { return moments().mean(); }
  double variance() const noexcept { return moments().variance(); }
  double stddev() const noexcept { return moments().stddev(); }
  double sample_variance() const noexcept { return moments().sample_variance(); }
  double central_moment3() const noexcept
    requires(kPowers >= 3)
  {
    return moments().central_moment3();
  }
  double central_moment4() const noexcept
    requires(kPowers >= 4)
  {
    return moments().central_moment4();
  }

  // push() for each finite x[i] of a block and, once full, statistic(moments(), x[i]) into values[i] and
  // present[i] when finite; a value that is not finite is not pushed and gives nothing (NaN, 0), as does
  // a statistic that is not finite. The same results as push() one by one, with the running sums kept
  // in registers once the window is full.
  template <class Statistic>
  void push_finite_block(const double* x, std::size_t count, Statistic&& statistic, double* values,
                         std::uint8_t* present) noexcept {
    push_finite_block_to(x, count, statistic, [&](std::size_t i, const std::optional<double>& v) noexcept {
      put_finite(values, present, i, v ? *v : std::numeric_limits<double>::quiet_NaN());
    });
  }

  // The same loop for a statistic of any result R (several lines of a window, say): put(i,
  // std::optional<R>) for every bar, the statistic where the window is full and the value finite,
  // nothing elsewhere.
  template <class Statistic, class Put>
  TARVEL_BLOCK_LOOP void push_finite_block_to(const double* x, std::size_t count, Statistic&& statistic,
                                              Put&& put_result) noexcept {
    const auto view = [](const ShiftedPowerSums& w) noexcept { return w.moments(); };
    using R = decltype(statistic(moments(), 0.0));
    const auto none = [&](std::size_t i) noexcept { put_result(i, std::optional<R>()); };
    const auto put = [&](std::size_t i, const R& v) noexcept { put_result(i, std::optional<R>(v)); };
    std::size_t i = fill_window_to(*this, view, statistic, x, count, put_result);
    if (i == count) return;
    double* const data = ring_.storage();
    const std::size_t cap = ring_.capacity();
    const double n = static_cast<double>(cap);
    std::size_t head = ring_.oldest_index(), since = since_resum_;
    std::array<double, kPowers> sums = s_;
    double shift = shift_, passed = passed_;
    EqualRun run = equal_run_;
    const auto add = [&](double d, double sign) noexcept {
      double p = sign;
      for (double& s : sums) s += (p *= d);
      passed += d * d;
    };
    // The ratio s[0] / n of the sums held here, as the value and the test for a re-summation read it.
    double ratio = sums[0] / n;
    // One bar: the update of push() on the sums held here, up to its test for a re-summation, which it
    // gives: true when the sums must be re-summed now.
    const auto step = [&](double y) noexcept {
      run.push(y, cap);
      add(data[head] - shift, -1.0);
      data[head] = y;
      head = head + 1 == cap ? 0 : head + 1;
      add(y - shift, 1.0);
      ratio = sums[0] / n;
      if (++since == cap) return true;
      if (run.covers(cap)) return false;
      const double m = ratio;
      const double spread = sums[1] - n * m * m;
      constexpr double kLimit = kPowers == 2 ? 0x1p24 : kPowers == 3 ? 0x1p16 : 0x1p12;
      return !(spread * kLimit > passed);
    };
    const auto resum_here = [&]() noexcept {
      since = 0;
      ring_.set_oldest_index(head);
      s_ = sums;
      resum();
      sums = s_, shift = shift_, passed = passed_;
      ratio = sums[0] / n;
    };
    const auto value = [&](double y) noexcept {
      return statistic(Moments{sums, shift, n, run.covers(cap), run.last(), ratio}, y);
    };
    while (i < count) {
      // A whole stretch between two re-summations, all of it finite and in this block: unless the sums
      // lose their digits on the way, the window of the re-summation at its end is that stretch, in
      // order, so its sums are taken from the inputs beside the running updates (the same additions in
      // the same order as resum()), instead of after them: the two chains of additions overlap.
      if (const std::optional<double> mean = since == 0 ? stretch_mean(x, i, count, cap) : std::nullopt) {
        const double* seg = x + i;
        const double next_shift = *mean;
        std::array<double, kPowers> next{};
        double next_passed = 0;
        std::size_t k = 0;
        bool early = false;
        for (; k < cap; ++k, ++i) {
          const double y = seg[k];
          double p = 1.0;
          const double e = y - next_shift;
          for (double& s : next) s += (p *= e);
          next_passed += e * e;
          if (step(y) && since != cap) {  // lost digits before the stretch's end
            resum_here();
            put(i, value(y));
            early = true;
            ++i;
            break;
          }
          if (k + 1 < cap) put(i, value(y));
        }
        if (early) continue;
        since = 0;
        sums = next, shift = next_shift, passed = next_passed;
        ratio = sums[0] / n;
        put(i - 1, value(seg[cap - 1]));
        continue;
      }
      const double y = x[i];
      if (!std::isfinite(y)) {
        none(i);
        ++i;
        continue;
      }
      if (step(y)) resum_here();
      put(i, value(y));
      ++i;
    }
    ring_.set_oldest_index(head);
    since_resum_ = since;
    s_ = sums;
    shift_ = shift, passed_ = passed;
    equal_run_ = run;
  }

 private:
  double count() const noexcept { return static_cast<double>(ring_.size()); }

  // Adds sign * d^k to the k-th sum for k = 1 .. kPowers.
  void add(double d, double sign) noexcept {
    double p = sign;
    for (double& s : s_) s += (p *= d);
    passed_ += d * d;
  }

  // Whether the rounding residue of the sums may outweigh the window's own spread: the squares that
  // passed through the sums exceed n times the variance by so much that, raised to the power of the
  // highest moment over 2, fewer than about 28 of the 52 bits would be left.
  bool lost_digits() const noexcept {
    const double n = count();
    const double m = s_[0] / n;
    const double spread = s_[1] - n * m * m;  // n times the variance
    constexpr double kLimit = kPowers == 2 ? 0x1p24 : kPowers == 3 ? 0x1p16 : 0x1p12;
    return !(spread * kLimit > passed_);
  }

  void resum() noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    shift_ = sum / count();
    s_.fill(0);
    passed_ = 0;
    ring_.for_each([&](double v) { add(v - shift_, 1.0); });
  }

  RingWindow ring_;
  double shift_ = 0;                // K
  std::array<double, kPowers> s_{};  // s_[k - 1] = sum of (x - K)^k
  double passed_ = 0;                // sum of (x - K)^2 over every value added or removed since the last re-summation
  EqualRun equal_run_;            // tells a constant window
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

// Mean and variance of the last n values.
using ShiftedMoments = ShiftedPowerSums<2>;

}  // namespace tarvel
