// The contract every indicator implements, the per-bar input it reads, and the period limits shared
// by all constructors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// What a block update reads. A host builds, for a block of bars, at least the part the indicator asks
// for (Indicator::block_feed): the contexts (Bars), or just the candles as columns with their validity
// (Candles), or just their closes (Closes). Every part it gives holds `size` bars, in the same order:
// candles.at(i) is bars[i].candle and closes[i] is candles.close[i].
struct BarBlock {
  std::size_t size = 0;
  std::span<const BarContext> bars = {};
  CandleColumns candles = {};
  std::span<const double> closes = {};
};

// Which part of a BarBlock an indicator's block update reads.
enum class BlockFeed : std::uint8_t { Bars, Candles, Closes };

// Where a block update writes, bar by bar of the block: present[i] is 1 when bar i gave a value and
// values[i] that value, else 0 and NaN. A multi-output type also writes its named outputs, in output
// order, into outputs[k][i] on the bars that gave a value (exactly what outputs() would return after
// that bar's update) and leaves the other bars untouched; a null column is not wanted, and outputs
// beyond outputs.size() are not written (empty: none).
struct BlockOut {
  double* values = nullptr;
  std::uint8_t* present = nullptr;
  std::span<double* const> outputs = {};

  // Bar i's primary value, or its absence.
  void put(std::size_t i, std::optional<double> v) const noexcept {
    present[i] = v.has_value();
    values[i] = v ? *v : std::numeric_limits<double>::quiet_NaN();
  }
  // Bar i's named outputs (after a value).
  void put_outputs(std::size_t i, std::span<const Output> named) const noexcept {
    const std::size_t count = named.size() < outputs.size() ? named.size() : outputs.size();
    for (std::size_t k = 0; k < count; ++k)
      if (double* column = outputs[k]) column[i] = named[k].value;
  }
};

// A streaming indicator: one update per bar, never fails.
class Indicator {
 public:
  virtual ~Indicator() = default;

  // Consumes one bar; the primary value for this bar, or nothing (warming up or input unusable).
  virtual std::optional<double> update(const BarContext& ctx) noexcept = 0;

  // Consumes the bars of a block in order, exactly as update() would one by one, and writes what each
  // gives into `out`. The adapters override it with a loop that calls the indicator's own hook.
  virtual void update_block(const BarBlock& block, const BlockOut& out) noexcept {
    for (std::size_t i = 0; i < block.size; ++i) {
      const std::optional<double> v = update(block.bars[i]);
      out.put(i, v);
      if (v && !out.outputs.empty()) out.put_outputs(i, outputs());
    }
  }

  // The part of a BarBlock update_block reads.
  virtual BlockFeed block_feed() const noexcept { return BlockFeed::Bars; }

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
