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
      switch (info->feed) {
        case tarvel::Feed::Orderbook: set.needs_.books = true; break;
        case tarvel::Feed::Trade: set.needs_.trades = true; break;
        case tarvel::Feed::TradeQuote: set.needs_.books = set.needs_.trades = true; break;
        case tarvel::Feed::Derivatives: set.needs_.derivs = true; break;
        default: break;
      }
    }
    b.outputs = static_cast<std::uint32_t>(set.output_slots_.size()) - b.first_output;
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

tarvel::BarContext bar_context(const RunData& data, std::size_t i, FeedNeeds needs, BarScratch& scratch) {
  std::optional<double> reference_close;
  if (data.reference) reference_close = (*data.reference)[i].close;
  const tarvel::DerivativesTick* derivs = nullptr;
  if (needs.derivs && data.derivs && is_valid((*data.derivs)[i])) derivs = &(*data.derivs)[i];
  const tarvel::BookView* book = nullptr;
  if (needs.books && data.books) {
    scratch.book = (*data.books)[i];
    if (is_valid(scratch.book)) book = &scratch.book;
  }
  std::span<const tarvel::TradePrint> prints;
  if (needs.trades && data.trades) {
    const std::span<const tarvel::TradePrint> all = data.trades->prints(i);
    prints = all;
    // Bad prints are dropped one by one; the rest keep their order.
    if (!std::all_of(all.begin(), all.end(), [](const auto& t) { return is_valid(t); })) {
      scratch.valid_prints.clear();
      for (const auto& t : all)
        if (is_valid(t)) scratch.valid_prints.push_back(t);
      prints = scratch.valid_prints;
    }
  }
  return tarvel::BarContext{reference_close, derivs, data.candles[i], prints, book, nullptr};
}

void IndicatorSet::reserve_for(const RunData& data) {
  if (!needs_.trades || !data.trades) return;
  scratch_.valid_prints.reserve(data.trades->most());
}

void IndicatorSet::feed(std::size_t i, const RunData& data, ValueHistory& values) {
  values.begin(i);
  if (built_.empty()) return;
  const tarvel::BarContext ctx = bar_context(data, i, needs_, scratch_);
  for (Built& b : built_) {
    const std::optional<double> v = b.indicator->update(ctx);
    if (!v) continue;
    if (b.slot != kUnusedSlot) values.set(i, b.slot, *v);
    if (b.outputs == 0) continue;
    const auto outs = b.indicator->outputs();
    const std::size_t count = std::min<std::size_t>(outs.size(), b.outputs);
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint32_t slot = output_slots_[b.first_output + j];
      if (slot != kUnusedSlot) values.set(i, slot, outs[j].value);
    }
  }
}

}  // namespace impact
