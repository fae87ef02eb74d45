// The indicator core's error type: a variant and, for some variants, a static message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvel {

struct CoreError {
  enum class Kind : std::uint8_t {
    ZeroPeriod,
    InvalidPeriod,
    NonFiniteInput,
    InvalidCandle,
    InvalidTick,
    ZeroMultiplier,
    InvalidOrderBook,
    InvalidTrade,
    InvalidDerivativesTick,
    InvalidCrossSection,
    InvalidParameter,
  };

  Kind kind;
  std::string_view message;  // static text; empty for the variants that carry none

  // The user-facing text of the error.
  std::string display() const;

  static CoreError zero_period() { return {Kind::ZeroPeriod, {}}; }
  static CoreError invalid_period(std::string_view m) { return {Kind::InvalidPeriod, m}; }
  static CoreError non_finite_input() { return {Kind::NonFiniteInput, {}}; }
  static CoreError zero_multiplier() { return {Kind::ZeroMultiplier, {}}; }
  static CoreError invalid_parameter(std::string_view m) { return {Kind::InvalidParameter, m}; }

  friend bool operator==(const CoreError&, const CoreError&) = default;
};

}  // namespace tarvel
