// The common window-length rules applied to several periods at once: any period of 0 gives ZeroPeriod
// before any period above MAX_PERIOD gives the MAX_PERIOD message.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>

#include "tarvel/indicator.hpp"

namespace tarvel {

inline std::optional<CoreError> check_periods(std::initializer_list<std::size_t> periods) noexcept {
  for (std::size_t n : periods)
    if (n == 0) return CoreError::zero_period();
  for (std::size_t n : periods)
    if (auto e = check_period(n)) return e;
  return std::nullopt;
}

}  // namespace tarvel
