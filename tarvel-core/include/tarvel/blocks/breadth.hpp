// What the breadth indicators count in one cross-section, and the pieces several of them share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_value.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// The counts of one snapshot. A member whose change is 0 (or not a number) neither advances nor declines.
struct BreadthTally {
  double advancers = 0, decliners = 0;             // A, D
  double up_volume = 0, down_volume = 0;           // UV, DV: volume of the advancers and the decliners
  double new_highs = 0, new_lows = 0;              // NH, NL
  double above_ma = 0, bullish = 0, members = 0;   // AM, BU, N
};

inline BreadthTally tally(const CrossSection& cs) noexcept {
  BreadthTally t;
  for (const CrossSectionMember& m : cs.members) {
    if (m.change > 0) {
      t.advancers += 1;
      t.up_volume += m.volume;
    } else if (m.change < 0) {
      t.decliners += 1;
      t.down_volume += m.volume;
    }
    t.new_highs += m.new_high ? 1 : 0;
    t.new_lows += m.new_low ? 1 : 0;
    t.above_ma += m.above_ma ? 1 : 0;
    t.bullish += m.bullish ? 1 : 0;
    t.members += 1;
  }
  return t;
}

// a / b, dividing by 1 when b is 0 (the breadth ratios' rule for an empty denominator).
constexpr double over_or_one(double a, double b) noexcept { return a / (b == 0 ? 1.0 : b); }

// The members whose value is one formula of the bar's tally, warm-up 1 and no state:
// `std::make_unique<BreadthFormula<tick_index>>()`.
template <std::optional<double> (*F)(const BreadthTally&) noexcept>
class BreadthFormula final : public BreadthIndicator<BreadthFormula<F>> {
 public:
  std::optional<double> on_cross_section(const CrossSection& cs) noexcept { return F(tally(cs)); }
  std::size_t warmup_period() const noexcept override { return 1; }
};

// The members that add one formula of each bar's tally to a running total from the start of the run.
template <double (*F)(const BreadthTally&) noexcept>
class BreadthTotal final : public BreadthIndicator<BreadthTotal<F>> {
 public:
  std::optional<double> on_cross_section(const CrossSection& cs) noexcept {
    const double term = F(tally(cs));
    if (!std::isfinite(term)) return std::nullopt;
    total_ += term;
    return finite_value(total_);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double total_ = 0;
};

// The two exponential averages of the McClellan members over the ratio-adjusted net advances
// r = (A - D) / (A + D) x 1000 (dividing by 1 when A + D is 0): fast with 0.1, slow with 0.05, both
// starting at r. push returns fast - slow.
class McClellanAverages {
 public:
  double push(const BreadthTally& t) noexcept {
    const double r = over_or_one(t.advancers - t.decliners, t.advancers + t.decliners) * 1000;
    if (!started_) {
      fast_ = slow_ = r;
      started_ = true;
    } else {
      fast_ += 0.1 * (r - fast_);
      slow_ += 0.05 * (r - slow_);
    }
    return fast_ - slow_;
  }

 private:
  double fast_ = 0, slow_ = 0;
  bool started_ = false;
};

}  // namespace tarvel
