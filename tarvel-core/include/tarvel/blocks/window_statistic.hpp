// Base of the close indicators that are one statistic of a window block: each close goes into the block
// W, and once W is full the value is D::statistic(w, close). W is built from the indicator's
// constructor arguments and offers push(double), full() and period() (or capacity()). statistic may be
// a static or a const member function (to read the type's parameters); a statistic that is not finite
// (inputs so large that the sums overflow) gives no value. Where W has a block loop of its own
// (push_finite_block, handing the statistic a W::View: a value of its state) and statistic reads a
// W::View as well (written for `const auto&`), a block of closes runs in that loop.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "tarvel/adapters.hpp"

namespace tarvel {

// The statistic D reads the View of the window W (a window without a View has no block loop).
template <class D, class W>
concept ReadsWindowView = requires { typename W::View; } &&
                          requires(const D& d, const typename W::View& view) { d.statistic(view, 0.0); };

template <class D, class W>
class WindowStatistic : public CloseIndicator<D> {
 public:
  template <class... A>
  explicit WindowStatistic(A&&... args) : window_(std::forward<A>(args)...) {}

  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    const double v = static_cast<const D*>(this)->statistic(window_, x);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }

  // A whole block in the window's own loop, where the window has one and the statistic reads its View:
  // the same results as on_close bar by bar.
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept
    requires ReadsWindowView<D, W>
  {
    const D& d = *static_cast<const D*>(this);
    window_.push_finite_block(
        x.data(), x.size(), [&](const typename W::View& view, double xi) noexcept { return d.statistic(view, xi); },
        out.values, out.present);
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
