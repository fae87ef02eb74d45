// Chaining smoothers: a later stage sees only the finite values of the stage before it, so an overflow
// upstream skips the bar downstream without disturbing the later stage's state.
#pragma once

#include <cmath>
#include <optional>

namespace tarvel {

// next.push(*v) when v holds a finite value; nothing (and next untouched) otherwise.
template <class Stage>
std::optional<double> feed_finite(Stage& next, std::optional<double> v) noexcept {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return next.push(*v);
}

}  // namespace tarvel
