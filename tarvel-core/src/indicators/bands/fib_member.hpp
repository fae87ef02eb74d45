// The base of the Fibonacci members: each runs its own swing tracker (5 % reversals) keeping the last
// kCapacity pivots, and publishes D::levels(pivots, current bar index) once kNeeds pivots are held.
#pragma once

#include <array>
#include <cstdint>

#include "bands_common.hpp"
#include "tarvel/blocks/swing_tracker.hpp"

namespace tarvel {

inline constexpr double kFibReversal = 0.05;

template <class D, TypeId Id, std::size_t kCapacity, std::size_t kNeeds>
class FibMember : public CandleLines<D, Id> {
 public:
  FibMember() : swings_(kFibReversal, kCapacity) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    swings_.push(c.high, c.low);
    if (swings_.size() < kNeeds) return std::nullopt;
    return static_cast<D*>(this)->levels(swings_, static_cast<double>(swings_.bars() - 1));
  }
  // The earliest bar the kNeeds-th pivot can be confirmed on: each pivot needs one more bar.
  std::size_t warmup_period() const noexcept override { return kNeeds + 1; }

 private:
  SwingTracker swings_;
};

// The seven retracement ratios of a leg.
inline constexpr std::array<double, 7> kRetracements = {0, 0.236, 0.382, 0.5, 0.618, 0.786, 1};

// Publishes the seven retracement levels of a leg from `from` back towards `to`'s origin:
// to + r (from - to) for every ratio.
template <class Lines>
std::optional<double> publish_retracements(Lines& out, double from, double to) noexcept {
  auto at = [&](std::size_t i) { return to + kRetracements[i] * (from - to); };
  return out.publish(at(0), at(1), at(2), at(3), at(4), at(5), at(6));
}

inline double pivot_index(const SwingPivot& p) noexcept { return static_cast<double>(p.index); }

}  // namespace tarvel
