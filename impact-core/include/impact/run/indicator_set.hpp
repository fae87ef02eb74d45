// The strategy's indicators, built once, fed each bar, publishing into the rules' value history.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "impact/data/run_data.hpp"
#include "impact/errors.hpp"
#include "impact/run/compile.hpp"
#include "impact/run/program.hpp"
#include "impact/spec/spec.hpp"
#include "tarvel/expected.hpp"
#include "tarvel/indicator.hpp"

namespace impact {

// What the windows of an indicator of `type` (an alias or a canonical name) with `params` may claim,
// in bytes: the type's bytes per unit times the sum of its count parameters. 0 when the type is
// unknown or its parameters do not read (building it then reports why).
std::uint64_t window_bytes(std::string_view type, std::span<const double> params);

// Which records of a bar the indicators read besides the candle and the reference close.
struct FeedNeeds {
  bool books = false, trades = false, derivs = false;
};

// What a bar context lends from its caller: the view of the bar's book, and the bar's valid prints when
// some of its prints are not (reserve room for the busiest bar so that building allocates nothing).
struct BarScratch {
  tarvel::BookView book;
  std::vector<tarvel::TradePrint> valid_prints;
};

// The context of bar `i` of `data`, exactly as a run lends it to its indicators: the reference close,
// the bar's book and derivatives record when they are needed and pass their checks, and the bar's
// prints that pass theirs, in order. It views `data` and `scratch` and is valid until the next call
// with the same scratch. No cross-section: a run has none.
tarvel::BarContext bar_context(const RunData& data, std::size_t i, FeedNeeds needs, BarScratch& scratch);

class IndicatorSet {
 public:
  // Builds the declared indicators in name order and enters the values they publish ("name" and
  // "name.output") into `slots`. Refuses indicators whose windows would claim more memory than
  // `memory_budget` bytes, and any an indicator's factory refuses (a Backtest error).
  static tarvel::Expected<IndicatorSet, RunError> build(const StrategySpec& strategy, SlotMap& slots,
                                                        std::uint64_t memory_budget);

  // Half the machine's memory, at most 8 GiB: what the indicators' windows may claim.
  static std::uint64_t machine_budget();

  // Bars before the rules look: the longest warm-up of the indicators.
  std::uint64_t warmup() const noexcept { return warmup_; }

  // `dense` gives each slot its number in the value history, or kUnusedSlot when no rule reads it
  // (see compact_slots); values no rule reads are not stored.
  void renumber(std::span<const std::uint32_t> dense);

  // Sizes the buffer for the prints of the busiest bar of `data`.
  void reserve_for(const RunData& data);

  // Hands bar `i` of `data` to every indicator, in name order, and stores what they publish in row
  // `i` of `values` (begun here). Records that fail their checks reach no indicator: a bad book or
  // derivatives record is left out for that bar; bad prints are dropped one by one.
  void feed(std::size_t i, const RunData& data, ValueHistory& values);

 private:
  struct Built {
    std::unique_ptr<tarvel::Indicator> indicator;
    std::uint32_t slot = 0;          // primary value
    std::uint32_t first_output = 0;  // into output_slots_
    std::uint32_t outputs = 0;
  };
  std::vector<Built> built_;
  std::vector<std::uint32_t> output_slots_;
  FeedNeeds needs_;
  BarScratch scratch_;  // what the bar being fed lends its indicators
  std::uint64_t warmup_ = 0;
};

}  // namespace impact
