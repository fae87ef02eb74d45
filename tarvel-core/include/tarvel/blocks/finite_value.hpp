// A result that overflowed (or met a value that is not a number) is no value, never an infinity or NaN.
#pragma once

#include <cmath>
#include <optional>

namespace tarvel {

// The value when it is finite, else nothing.
inline std::optional<double> finite_value(double v) noexcept {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace tarvel
