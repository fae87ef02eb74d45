// Base of the close indicators that are one statistic of a window block: each close goes into the block
// W, and once W is full the value is D::statistic(w, close). W is built from the indicator's
// constructor arguments and offers push(double), full() and period() (or capacity()).
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "tarvel/adapters.hpp"

namespace tarvel {

template <class D, class W>
class WindowStatistic : public CloseIndicator<D> {
 public:
  template <class... A>
  explicit WindowStatistic(A&&... args) : window_(std::forward<A>(args)...) {}

  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    return static_cast<const D*>(this)->statistic(window_, x);
  }

  std::size_t warmup_period() const noexcept override {
    if constexpr (requires { window_.period(); })
      return window_.period();
    else
      return window_.capacity();
  }

 private:
  W window_;
};

}  // namespace tarvel
