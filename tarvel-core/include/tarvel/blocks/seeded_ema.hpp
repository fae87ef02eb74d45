// Exponential moving average seeded with the simple mean of its first n inputs.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/seed_mean.hpp"

namespace tarvel {

// One step of an exponential average with factor alpha: alpha x + (1 - alpha) value, the product by
// alpha fused into the sum.
struct EmaStep {
  double alpha;
  double keep;  // 1 - alpha
  double operator()(double value, double x) const noexcept { return std::fma(alpha, x, keep * value); }
};

class SeededEma {
 public:
  // n >= 1; alpha = 2 / (n + 1).
  explicit SeededEma(std::size_t n) noexcept
      : seed_(n), alpha_(2.0 / (static_cast<double>(n) + 1.0)), one_minus_alpha_(1.0 - alpha_) {}

  // Nothing for the first n - 1 inputs; their mean at the n-th; then alpha x + (1 - alpha) value.
  std::optional<double> push(double x) noexcept {
    if (!seeded_) {
      const std::optional<double> seed = seed_.push(x);
      if (!seed) return std::nullopt;
      value_ = *seed;
      seeded_ = true;
      return value_;
    }
    value_ = step()(value_, x);
    return value_;
  }

  // push() for each finite x[i] of a block, what it gives into values[i] and present[i]; a value that
  // is not finite is not pushed and gives nothing (NaN, 0). The state is a local copy while the block
  // runs, so that it stays in registers.
  TARVEL_BLOCK_LOOP void push_finite_block(const double* x, std::size_t count, double* values,
                                           std::uint8_t* present) noexcept {
    SeededEma s = *this;
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<double> v = std::isfinite(x[i]) ? s.push(x[i]) : std::nullopt;
      present[i] = v.has_value();
      values[i] = v ? *v : std::numeric_limits<double>::quiet_NaN();
    }
    *this = s;
  }

  std::size_t period() const noexcept { return seed_.period(); }
  double alpha() const noexcept { return alpha_; }
  EmaStep step() const noexcept { return {alpha_, one_minus_alpha_}; }
  // Sets the average, as a loop that advanced it on a local copy with step() has left it; once seeded.
  void take(double value) noexcept { value_ = value; }
  bool seeded() const noexcept { return seeded_; }
  // The current average; meaningful once seeded.
  double value() const noexcept { return value_; }

 private:
  SeedMean seed_;
  double alpha_;
  double one_minus_alpha_;
  double value_ = 0;
  bool seeded_ = false;
};

}  // namespace tarvel
