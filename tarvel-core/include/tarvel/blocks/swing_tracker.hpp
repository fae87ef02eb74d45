// Swing highs and lows confirmed by a fractional reversal (the zig-zag rule): a rising leg keeps its
// highest high until a low falls at least f below it, which confirms that high as a swing high and
// starts a falling leg at that low; a falling leg keeps its lowest low until a high rises at least f
// above it. The confirmed pivots are kept in a bounded list, oldest first. Bar indices count the
// candles pushed, from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

// A confirmed swing: the bar it happened on, its price and its kind (+1 a swing high, -1 a swing low).
struct SwingPivot {
  std::uint64_t index = 0;
  double price = 0;
  int kind = 0;

  bool is_high() const noexcept { return kind > 0; }
  friend bool operator==(const SwingPivot&, const SwingPivot&) = default;
};

class SwingTracker {
 public:
  // fraction f in (0, 1); capacity: the most pivots kept (0 keeps none, only the leg and the latest
  // confirmation are known).
  SwingTracker(double fraction, std::size_t capacity)
      : pivots_(capacity > 0 ? capacity : 1), keep_(capacity > 0), down_(1.0 - fraction), up_(1.0 + fraction) {}

  // One bar with its high and low (finite, high >= low). Returns the pivot this bar confirms, if any;
  // it is also appended to the list (dropping the oldest when the list is full).
  std::optional<SwingPivot> push(double high, double low) noexcept {
    const std::uint64_t i = bars_++;
    if (direction_ == 0) {
      start_leg(+1, high, i);
      return std::nullopt;
    }
    std::optional<SwingPivot> confirmed;
    if (direction_ > 0) {
      if (high > extreme_) {
        extreme_ = high;
        extreme_index_ = i;
      } else if (low <= down_ * extreme_) {
        confirmed = SwingPivot{extreme_index_, extreme_, +1};
        start_leg(-1, low, i);
      }
    } else {
      if (low < extreme_) {
        extreme_ = low;
        extreme_index_ = i;
      } else if (high >= up_ * extreme_) {
        confirmed = SwingPivot{extreme_index_, extreme_, -1};
        start_leg(+1, high, i);
      }
    }
    if (confirmed && keep_) pivots_.push(*confirmed);
    return confirmed;
  }

  // Bars pushed so far; the last bar's index is bars() - 1.
  std::uint64_t bars() const noexcept { return bars_; }
  // The current leg: +1 rising, -1 falling, 0 before the first bar.
  int direction() const noexcept { return direction_; }
  double extreme() const noexcept { return extreme_; }
  std::uint64_t extreme_index() const noexcept { return extreme_index_; }

  std::size_t capacity() const noexcept { return keep_ ? pivots_.capacity() : 0; }
  // Confirmed pivots held, at most capacity().
  std::size_t size() const noexcept { return keep_ ? pivots_.size() : 0; }
  // k = 0 is the oldest pivot held, size() - 1 the newest.
  const SwingPivot& operator[](std::size_t k) const noexcept { return pivots_[k]; }
  // k = 0 is the newest pivot, k = 1 the one before it.
  const SwingPivot& ago(std::size_t k) const noexcept { return pivots_.ago(k); }

 private:
  void start_leg(int direction, double extreme, std::uint64_t index) noexcept {
    direction_ = direction;
    extreme_ = extreme;
    extreme_index_ = index;
  }

  Ring<SwingPivot> pivots_;
  bool keep_;
  double down_;  // 1 - f
  double up_;    // 1 + f
  int direction_ = 0;
  double extreme_ = 0;
  std::uint64_t extreme_index_ = 0;
  std::uint64_t bars_ = 0;
};

}  // namespace tarvel
