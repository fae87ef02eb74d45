// Logarithmic returns of consecutive accepted prices, for the members that take logarithms of prices.
#pragma once

#include <cmath>
#include <limits>
#include <optional>

#include "tarvel/adapters.hpp"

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

// Base of the close indicators that work on log returns: a close that is not a positive finite price is
// skipped, the first accepted close only sets the previous price, and every later one reaches the
// derived class as D::on_return(ln(close / previous close)).
template <class D>
class ReturnIndicator : public CloseIndicator<D> {
 public:
  std::optional<double> on_close(double x) noexcept {
    if (!is_positive_price(x)) return std::nullopt;
    std::optional<double> r = prices_.push(x);
    if (!r) return std::nullopt;
    return static_cast<D*>(this)->on_return(*r);
  }

 private:
  LogReturns prices_;
};

}  // namespace tarvel
