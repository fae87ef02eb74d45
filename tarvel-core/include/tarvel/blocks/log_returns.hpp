// Logarithmic returns of consecutive accepted prices, for the members that take logarithms of prices.
#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace tarvel {

// A price whose logarithm is defined: positive and finite (NaN fails too).
constexpr bool is_positive_price(double x) noexcept { return x > 0 && x <= std::numeric_limits<double>::max(); }

class LogReturns {
 public:
  // ln(x / previous x); nothing for the first price. x must satisfy is_positive_price.
  std::optional<double> push(double x) noexcept {
    std::optional<double> r;
    if (has_previous_) r = std::log(x / previous_);
    previous_ = x;
    has_previous_ = true;
    return r;
  }

 private:
  double previous_ = 0;
  bool has_previous_ = false;
};

}  // namespace tarvel
