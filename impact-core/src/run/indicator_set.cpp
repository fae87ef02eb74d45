#include "impact/run/indicator_set.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"

namespace impact {

namespace {

// Window memory is claimed when indicators are built and touched on their first bars; a specification
// that would need more than the machine can give is refused up front instead of being killed later.
// Each unit of a count parameter is taken as 32 bytes (a window of up to four arrays of doubles),
// unless the type is known to keep more per unit: the table holds those types, with what they
// allocate per unit of their count parameters, as measured (the budget test builds every type
// at two sizes and holds the figures to what it allocates).
constexpr std::uint64_t kBytesPerPeriod = 32;

struct HeavyType {
  std::string_view name;
  std::uint64_t bytes_per_unit;
};

// Sorted by name.
constexpr HeavyType kHeavyTypes[] = {
    {"AndrewsPitchfork", 128},
    {"BetterVolume", 48},
    {"ChoppinessIndex", 40},
    {"Cointegration", 2048},
    {"FractalChaosBands", 128},
    {"Frama", 36},
    {"GrangerCausality", 4480},
    {"HasbrouckInformationShare", 56},
    {"SpearmanCorrelation", 40},
    {"StochasticCci", 40},
    {"TtmSqueeze", 48},
    {"VerticalHorizontalFilter", 40},
    {"VolatilityRatio", 40},
};

std::uint64_t bytes_per_unit(std::string_view type) {
  const auto it = std::lower_bound(std::begin(kHeavyTypes), std::end(kHeavyTypes), type,
                                   [](const HeavyType& h, std::string_view n) { return h.name < n; });
  return it != std::end(kHeavyTypes) && it->name == type ? it->bytes_per_unit : kBytesPerPeriod;
}

}  // namespace

std::uint64_t window_bytes(std::string_view type, std::span<const double> params) {
  const tarvel::TypeInfo* info = tarvel::find_type(tarvel::resolve_alias(type));
  if (!info) return 0;
  const auto read = tarvel::read_parameters(info->signature, params);
  if (!read) return 0;
  const std::uint64_t per_unit = bytes_per_unit(info->name);
  std::uint64_t bytes = 0;
  for (std::size_t k = 0; k < info->signature.size(); ++k)
    if (info->signature[k] == tarvel::kCount)
      bytes += std::min<std::uint64_t>((*read)[k].count, tarvel::MAX_PERIOD) * per_unit;
  return bytes;
}

std::uint64_t IndicatorSet::machine_budget() {
  constexpr std::uint64_t kCeiling = std::uint64_t{8} << 30;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return kCeiling;
  return std::min(kCeiling, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2);
}

tarvel::Expected<IndicatorSet, RunError> IndicatorSet::build(const StrategySpec& st, SlotMap& slots,
                                                             std::uint64_t budget) {
  const auto slot_of = [&](std::string name) {
    const auto [it, added] = slots.try_emplace(std::move(name), static_cast<std::uint32_t>(slots.size()));
    return it->second;
  };
  std::uint64_t claimed = 0;
  for (const auto& [name, decl] : st.indicators) claimed += window_bytes(decl.type, decl.params);
  if (claimed > budget)
    return RunError{RunError::Kind::Backtest, "indicators would claim about " + std::to_string(claimed >> 20) +
                                                  " MiB of window memory, over the budget of " +
                                                  std::to_string(budget >> 20) + " MiB"};
  IndicatorSet set;
  set.built_.reserve(st.indicators.size());
  for (const auto& [name, decl] : st.indicators) {
    tarvel::Created made = tarvel::create_indicator(decl.type, decl.params);
    if (!made) return RunError{RunError::Kind::Backtest, made.error().display()};
    Built b;
    b.indicator = std::move(*made);
    set.warmup_ = std::max<std::uint64_t>(set.warmup_, b.indicator->warmup_period());
    b.slot = slot_of(name);
    b.first_output = static_cast<std::uint32_t>(set.output_slots_.size());
    if (const tarvel::TypeInfo* info = tarvel::find_type(tarvel::resolve_alias(decl.type))) {
      for (std::string_view out : info->outputs) set.output_slots_.push_back(slot_of(name + "." + std::string(out)));
      set.needs_ |= BlockContexts::Needs::of(info->feed);
    }
    b.outputs = static_cast<std::uint32_t>(set.output_slots_.size()) - b.first_output;
    switch (b.indicator->block_feed()) {
      case tarvel::BlockFeed::Bars: set.need_contexts_ = true; break;
      case tarvel::BlockFeed::Closes: set.need_closes_ = true; break;
      case tarvel::BlockFeed::Candles: set.need_candles_ = true; break;
    }
    set.output_columns_.reserve(std::max<std::size_t>(set.output_columns_.capacity(), b.outputs));
    set.built_.push_back(std::move(b));
  }
  return set;
}

void IndicatorSet::renumber(std::span<const std::uint32_t> dense) {
  for (std::uint32_t& slot : output_slots_) slot = dense[slot];
  for (Built& b : built_) {
    b.slot = dense[b.slot];
    const auto outs = std::span(output_slots_).subspan(b.first_output, b.outputs);
    // An indicator none of whose outputs is read skips them.
    if (std::all_of(outs.begin(), outs.end(), [](std::uint32_t s) { return s == kUnusedSlot; })) b.outputs = 0;
  }
}

namespace {

constexpr std::size_t kAllPrints = static_cast<std::size_t>(-1);

// The valid prints among `all`: kAllPrints when every one is.
std::size_t count_valid(std::span<const tarvel::TradePrint> all) {
  const auto valid = static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [](const tarvel::TradePrint& t) { return is_valid(t); }));
  return valid == all.size() ? kAllPrints : valid;
}

}  // namespace

BlockContexts::Needs BlockContexts::Needs::of(tarvel::Feed feed) noexcept {
  switch (feed) {
    case tarvel::Feed::Orderbook: return {.books = true};
    case tarvel::Feed::Trade: return {.trades = true};
    case tarvel::Feed::TradeQuote: return {.books = true, .trades = true};
    case tarvel::Feed::Derivatives: return {.derivs = true};
    default: return {};
  }
}

void BlockContexts::reserve(const RunData& data, Needs needs, std::size_t block) {
  const std::size_t n = data.candles.size();
  contexts_.reserve(std::min(n, block));
  books_.reserve(std::min(n, block));
  kept_.reserve(std::min(n, block));
  if (!needs.trades || !data.trades) return;
  std::size_t most = 0;
  for (std::size_t from = 0; from < n; from += block) {
    std::size_t kept = 0;
    for (std::size_t i = from; i < std::min(n, from + block); ++i)
      if (const std::size_t valid = count_valid((*data.trades)[i]); valid != kAllPrints) kept += valid;
    most = std::max(most, kept);
  }
  valid_prints_.reserve(most);
}

std::span<const tarvel::BarContext> BlockContexts::build(const RunData& data, std::size_t from, std::size_t count,
                                                         Needs needs) {
  // Bad prints are dropped one by one; the rest keep their order. The bars that have some are copied
  // first, all of them, so that the buffer no longer moves when the contexts take views of it.
  const bool trades = needs.trades && data.trades;
  valid_prints_.clear();
  kept_.clear();
  if (trades) {
    std::size_t total = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      kept_.push_back(count_valid((*data.trades)[i]));
      if (kept_.back() != kAllPrints) total += kept_.back();
    }
    valid_prints_.reserve(total);
    for (std::size_t j = 0; j < count; ++j)
      if (kept_[j] != kAllPrints)
        for (const auto& t : (*data.trades)[from + j])
          if (is_valid(t)) valid_prints_.push_back(t);
  }
  contexts_.clear();
  books_.clear();
  books_.reserve(count);  // allocates only for a block longer than any before: the views must not move
  std::size_t next_print = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    std::optional<double> reference_close;
    if (data.reference) reference_close = (*data.reference)[i].close;
    const tarvel::DerivativesTick* derivs = nullptr;
    if (needs.derivs && data.derivs && is_valid((*data.derivs)[i])) derivs = &(*data.derivs)[i];
    // The views of the block's books stay in books_ (reserved for the block: it never moves).
    const tarvel::BookView* book = nullptr;
    if (needs.books && data.books) {
      const tarvel::BookView view = (*data.books)[i];
      if (is_valid(view)) book = &books_.emplace_back(view);
    }
    std::span<const tarvel::TradePrint> prints;
    if (trades) {
      const std::size_t kept = kept_[i - from];
      if (kept == kAllPrints) {
        prints = (*data.trades)[i];
      } else {
        prints = std::span(valid_prints_).subspan(next_print, kept);
        next_print += kept;
      }
    }
    contexts_.push_back(tarvel::BarContext{reference_close, derivs, data.candles[i], prints, book, nullptr});
  }
  return contexts_;
}

void IndicatorSet::reserve_for(const RunData& data) {
  contexts_.reserve(data, needs_, kBlockBars);
  const std::size_t block = std::min(data.candles.size(), kBlockBars);
  if (need_candles_) candles_ = tarvel::CandleBlockColumns(block);
  else if (need_closes_) closes_.reserve(block);
  spare_values_.resize(block);
  spare_present_.resize(block);
}

void IndicatorSet::feed_block(std::size_t from, std::size_t count, const RunData& data, ValueHistory& values) {
  if (built_.empty() || count == 0) return;
  // The candles are transposed into columns (and checked) once for all the candle indicators of the
  // block; the close-only indicators then read the close column, else a copy of the closes.
  const std::span<const tarvel::Candle> candles = std::span(data.candles).subspan(from, count);
  tarvel::BarBlock block{.size = count};
  if (need_contexts_) block.bars = contexts_.build(data, from, count, needs_);
  if (need_candles_) {
    block.candles = candles_.transpose(candles);
    block.closes = std::span(block.candles.close, count);
  } else if (need_closes_) {
    closes_.clear();
    for (const tarvel::Candle& c : candles) closes_.push_back(c.close);
    block.closes = closes_;
  }
  if (spare_values_.size() < count) {
    spare_values_.resize(count);
    spare_present_.resize(count);
  }
  for (Built& b : built_) {
    ValueHistory::Column primary{spare_values_.data(), spare_present_.data()};
    if (b.slot != kUnusedSlot) primary = values.column(b.slot, from);
    const auto slots = std::span(output_slots_).subspan(b.first_output, b.outputs);
    output_columns_.clear();
    for (const std::uint32_t slot : slots)
      output_columns_.push_back(slot != kUnusedSlot ? values.column(slot, from).values : nullptr);
    b.indicator->update_block(block, tarvel::BlockOut{primary.values, primary.present, output_columns_});
    // An output is there exactly when the primary value is.
    for (const std::uint32_t slot : slots)
      if (slot != kUnusedSlot) std::copy_n(primary.present, count, values.column(slot, from).present);
  }
}

}  // namespace impact
