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
#include "tarvel/candle_columns.hpp"
#include "tarvel/feed.hpp"
#include "tarvel/indicator.hpp"

namespace impact {

// What the windows of an indicator of `type` (an alias or a canonical name) with `params` may claim,
// in bytes: the type's bytes per unit times the sum of its count parameters. 0 when the type is
// unknown or its parameters do not read (building it then reports why).
std::uint64_t window_bytes(std::string_view type, std::span<const double> params);

// The contexts of a block of bars, built from the run data: every bar exactly as an indicator sees it.
// The buffers are kept from block to block; reserve() sizes them so that building allocates nothing.
class BlockContexts {
 public:
  // The records of a bar the contexts carry besides the candle and the reference close.
  struct Needs {
    bool books = false, trades = false, derivs = false;
    // What an indicator consuming `feed` reads.
    static Needs of(tarvel::Feed feed) noexcept;
    Needs& operator|=(const Needs& o) noexcept {
      books |= o.books;
      trades |= o.trades;
      derivs |= o.derivs;
      return *this;
    }
  };
  // Sizes the buffers for blocks of `block` bars of `data`, aligned on multiples of it.
  void reserve(const RunData& data, Needs needs, std::size_t block);
  // The contexts of bars [from, from + count) of `data`; valid until the next build.
  std::span<const tarvel::BarContext> build(const RunData& data, std::size_t from, std::size_t count, Needs needs);

 private:
  std::vector<tarvel::BarContext> contexts_;
  std::vector<tarvel::BookView> books_;           // the valid books of the block
  std::vector<tarvel::TradePrint> valid_prints_;  // the valid prints of the bars where some are not
  std::vector<std::size_t> kept_;                 // per bar of the block: its valid prints, or kAll
};

class IndicatorSet {
 public:
  // Bars computed at a time: each indicator runs over a block in one loop before the rules look at it.
  static constexpr std::size_t kBlockBars = 4096;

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

  // Sizes the block buffers for `data` (the contexts, the closes and the valid prints of the busiest
  // block), so that feeding allocates nothing.
  void reserve_for(const RunData& data);

  // Hands bars [from, from + count) of `data` to every indicator, in name order, each running over all
  // of them before the next, and stores what they publish in those rows of `values`, which was reset
  // for blocks of kBlockBars: `from` a multiple of it and count at most it (or count 1). Records that
  // fail their checks reach no indicator: a bad book or derivatives record is left out for that bar;
  // bad prints are dropped one by one.
  void feed_block(std::size_t from, std::size_t count, const RunData& data, ValueHistory& values);

  // Bar `i` alone.
  void feed(std::size_t i, const RunData& data, ValueHistory& values) { feed_block(i, 1, data, values); }

 private:
  struct Built {
    std::unique_ptr<tarvel::Indicator> indicator;
    std::uint32_t slot = 0;          // primary value
    std::uint32_t first_output = 0;  // into output_slots_
    std::uint32_t outputs = 0;
  };
  std::vector<Built> built_;
  std::vector<std::uint32_t> output_slots_;
  BlockContexts::Needs needs_;
  bool need_contexts_ = false, need_closes_ = false;  // some indicator reads whole contexts / closes
  bool need_candles_ = false;                         // some indicator reads candle columns
  std::uint64_t warmup_ = 0;
  // The block being fed: its contexts, closes and valid prints, and the columns of values no rule reads.
  BlockContexts contexts_;
  std::vector<double> closes_;
  tarvel::CandleBlockColumns candles_;  // the block's candles as columns, for every candle indicator
  std::vector<double> spare_values_;
  std::vector<std::uint8_t> spare_present_;
  std::vector<double*> output_columns_;
};

}  // namespace impact
