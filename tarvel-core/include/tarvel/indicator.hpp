// The contract every indicator implements, the per-bar input it reads, and the period limits shared
// by all constructors.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "tarvel/errors.hpp"
#include "tarvel/expected.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// Everything one bar offers to the indicators; lent for a single update call. Optional parts are null
// (or empty) when the run has none for this bar or they failed validation.
struct BarContext {
  std::optional<double> reference_close = {};        // close of the reference series at this bar
  const DerivativesTick* derivatives = nullptr;      // validated
  const Candle& candle;                              // always present, not validated
  std::span<const TradePrint> trades = {};           // the prints that passed validation, input order
  const BookView* book = nullptr;                    // validated
  const CrossSection* cross_section = nullptr;       // never supplied by the run driver
};

// One named secondary value; the name is a static text.
struct Output {
  std::string_view name;
  double value = 0;
  friend bool operator==(const Output&, const Output&) = default;
};

// A streaming indicator: one update per bar, never fails.
class Indicator {
 public:
  virtual ~Indicator() = default;

  // Consumes one bar; the primary value for this bar, or nothing (warming up or input unusable).
  virtual std::optional<double> update(const BarContext& ctx) noexcept = 0;

  // The named values of the last update that returned a value; empty for single-output types. A
  // multi-output type returns the same names in the same order every time, the first being the
  // primary value. The view stays valid until the next update.
  virtual std::span<const Output> outputs() const noexcept { return {}; }

  // Accepted inputs needed before the first value. Constant for the life of the indicator.
  virtual std::size_t warmup_period() const noexcept = 0;
};

// What a factory returns: the indicator, or the constructor's error.
using Made = Expected<std::unique_ptr<Indicator>, CoreError>;

// The largest window length any indicator accepts (2^24 values).
inline constexpr std::size_t MAX_PERIOD = 16'777'216;

inline constexpr std::string_view kMaxPeriodMessage =
    "period exceeds the maximum supported window length (see MAX_PERIOD)";

// The common window-length check: below a family minimum (when min > 1) -> InvalidPeriod with the
// family's message; 0 -> ZeroPeriod; above MAX_PERIOD -> InvalidPeriod. Nothing when acceptable.
constexpr std::optional<CoreError> check_period(std::size_t n, std::size_t min = 1,
                                                std::string_view min_message = {}) noexcept {
  using K = CoreError::Kind;
  if (min > 1 && n < min) return CoreError{K::InvalidPeriod, min_message};
  if (n == 0) return CoreError{K::ZeroPeriod, {}};
  if (n > MAX_PERIOD) return CoreError{K::InvalidPeriod, kMaxPeriodMessage};
  return std::nullopt;
}

// Fixed storage for the named outputs of a multi-output indicator: names set once, values per update.
template <std::size_t N>
class NamedOutputs {
 public:
  constexpr explicit NamedOutputs(std::span<const std::string_view, N> names) noexcept {
    for (std::size_t i = 0; i < N; ++i) items_[i].name = names[i];
  }
  // Sets every value in output order.
  template <class... V>
    requires(sizeof...(V) == N)
  constexpr void set(V... values) noexcept {
    std::size_t i = 0;
    ((items_[i++].value = static_cast<double>(values)), ...);
  }
  constexpr double primary() const noexcept { return items_[0].value; }
  constexpr std::span<const Output> view() const noexcept { return items_; }

 private:
  std::array<Output, N> items_{};
};

}  // namespace tarvel
