// The common window-length rules applied to several periods at once: any period of 0 gives ZeroPeriod
// before any period above MAX_PERIOD gives the MAX_PERIOD message.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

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

namespace tarvel {

// The checks of the MACD-type members, in their order: any period of 0 gives ZeroPeriod; fast >= slow
// gives InvalidPeriod with the member's message; then the MAX_PERIOD rule.
inline std::optional<CoreError> check_fast_slow_signal(std::size_t fast, std::size_t slow, std::size_t signal,
                                                       std::string_view fast_slow_message) noexcept {
  if (fast == 0 || slow == 0 || signal == 0) return CoreError::zero_period();
  if (fast >= slow) return CoreError::invalid_period(fast_slow_message);
  return check_periods({fast, slow, signal});
}

}  // namespace tarvel
