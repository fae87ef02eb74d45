// Rolling sums that read exactly 0 whenever every held term is 0, so that a "the sum is zero" test
// (or a flat window's stated value) is not fooled by the rounding that terms leave behind in the
// running sum after they have left the window.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {

// Terms of any sign (bodies, signed flows).
class ZeroExactRollingSum {
 public:
  // n >= 1 terms, re-summed every 16 n pushes or every refresh_every >= 1 pushes.
  explicit ZeroExactRollingSum(std::size_t n) : sum_(n) {}
  ZeroExactRollingSum(std::size_t n, std::size_t refresh_every) : sum_(n, refresh_every) {}

  // The sum once n terms are held.
  std::optional<double> push(double x) noexcept {
    const bool leaves_nonzero = sum_.full() && sum_.window().oldest() != 0;
    nonzero_ = nonzero_ + (x != 0) - leaves_nonzero;
    sum_.push(x);
    if (!sum_.full()) return std::nullopt;
    return sum();
  }

  // The state of a full window as a value, for block loops (see RollingSum::Held).
  struct Held {
    RollingSum::Held terms;
    std::size_t nonzero;

    // Counted without branches: whether a flow is zero is often a coin toss from bar to bar.
    void push(double x) noexcept {
      nonzero = nonzero + (x != 0) - (terms.oldest() != 0);
      terms.push_sum(x);  // sum() reads the sum only, never the mean
    }
    double sum() const noexcept { return nonzero == 0 ? 0.0 : terms.sum; }
  };
  Held held() noexcept { return {sum_.held(), nonzero_}; }
  void keep(const Held& h) noexcept {
    sum_.keep(h.terms);
    nonzero_ = h.nonzero;
  }

  std::size_t period() const noexcept { return sum_.period(); }
  bool full() const noexcept { return sum_.full(); }
  double sum() const noexcept { return nonzero_ == 0 ? 0.0 : sum_.sum(); }
  // sum / period; meaningful once full.
  double mean() const noexcept { return sum() / static_cast<double>(sum_.period()); }

 private:
  RollingSum sum_;
  std::size_t nonzero_ = 0;  // held terms that are not zero
};

// Terms >= 0 (volumes, absolute changes): also never negative.
class NonNegativeRollingSum {
 public:
  // n >= 1 terms, re-summed every 16 n pushes or every refresh_every >= 1 pushes.
  explicit NonNegativeRollingSum(std::size_t n) : sum_(n) {}
  NonNegativeRollingSum(std::size_t n, std::size_t refresh_every) : sum_(n, refresh_every) {}

  // x >= 0. The sum once n terms are held.
  std::optional<double> push(double x) noexcept {
    sum_.push(x);
    if (!sum_.full()) return std::nullopt;
    return sum();
  }

  // The state of a full window as a value, for block loops (see RollingSum::Held).
  struct Held {
    ZeroExactRollingSum::Held terms;

    void push(double x) noexcept { terms.push(x); }
    double sum() const noexcept { return std::max(terms.sum(), 0.0); }
  };
  Held held() noexcept { return {sum_.held()}; }
  void keep(const Held& h) noexcept { sum_.keep(h.terms); }

  std::size_t period() const noexcept { return sum_.period(); }
  bool full() const noexcept { return sum_.full(); }
  double sum() const noexcept { return std::max(sum_.sum(), 0.0); }

 private:
  ZeroExactRollingSum sum_;
};

}  // namespace tarvel
