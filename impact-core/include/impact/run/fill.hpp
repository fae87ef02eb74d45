// Pricing a fill against a book snapshot with one of the market-impact models.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "impact/numbers.hpp"
#include "tarvel/records.hpp"

namespace impact {

// The run's impact model, resolved once from the specification.
struct ImpactModel {
  enum class Kind : std::uint8_t { OrderbookWalk, LinearImpact, SquareRoot };
  Kind kind = Kind::OrderbookWalk;
  std::optional<std::uint64_t> levels;  // walk: how many levels to use (none: all)
  double coef = 0;                      // linear / square root: impact coefficient
  double participation_cap = 1.0;       // largest fraction of the visible depth one fill takes
};

// One side of a book, best level first. May be empty.
using BookSide = std::span<const tarvel::Level>;

// What a fill got; every field rounded to 1e-8.
struct FillResult {
  double avg_price = 0;     // the reference price when nothing filled
  double filled_qty = 0;
  double unfilled_qty = 0;
  double notional = 0;
  double slippage_bps = 0;  // against the mid, positive when worse for the trader
  double benchmark = 0;     // what the slippage is measured against: the book's mid, else the reference
  double depth = 0;         // the depth the model measured on the consumed side (levels, or the volume)
};

// Fills `qty` (> 0) at reference price `ref`: a sell consumes `bids`, a buy `asks`. The book is
// used exactly as given (not validated). Without a book on the consumed side, the impact models
// measure participation against `fallback_depth` (a candle's volume; 0 fills nothing).
FillResult fill_against_book(bool sell, BookSide bids, BookSide asks, const ImpactModel& model, double qty,
                             double ref, double fallback_depth = 0) noexcept;

}  // namespace impact
