#include "impact/run/fill.hpp"

#include <cmath>

namespace impact {

FillResult fill_against_book(bool sell, BookSide bids, BookSide asks, const ImpactModel& model, double qty,
                             double ref, double fallback_depth) noexcept {
  // Benchmark: the book's mid when both sides exist and it is positive, else the reference.
  double bench = ref;
  if (!bids.empty() && !asks.empty()) {
    const double mid = tarvel::safe_mid(bids[0].price, asks[0].price);
    if (mid > 0) bench = mid;
  }
  FillResult r;
  r.benchmark = bench;
  const BookSide side = sell ? bids : asks;
  const double cap = model.participation_cap;
  double price = ref, filled = 0, notional = 0;

  if (model.kind == ImpactModel::Kind::OrderbookWalk) {
    std::size_t n = side.size();
    if (model.levels && *model.levels < n) n = static_cast<std::size_t>(*model.levels);
    double& depth = r.depth;
    for (std::size_t k = 0; k < n; ++k) depth += side[k].size;
    const double capped = cap * depth;
    const double target = std::isnan(capped) ? qty : std::fmin(qty, capped);
    if (n > 0 && target > 0) {
      double remaining = target, cost = 0;
      for (std::size_t k = 0; k < n && remaining > 0; ++k) {
        const double size = side[k].size;
        const double take = std::isnan(size) ? remaining : std::fmin(remaining, size);
        cost += side[k].price * take;
        filled += take;
        remaining -= take;
      }
      if (filled > 0) price = cost / filled;
      notional = cost;
    }
  } else {
    double& depth = r.depth;
    for (const tarvel::Level& l : side) depth += l.size;
    if (side.empty()) depth = fallback_depth;
    if (depth > 0) {
      const double capped = cap * depth;
      const double w = std::isnan(capped) ? qty : std::fmin(qty, capped);
      if (w > 0) {
        const double x = model.kind == ImpactModel::Kind::LinearImpact ? w / depth : std::sqrt(w / depth);
        const double impact = model.coef * x;
        price = sell ? ref * (1 - impact) : ref * (1 + impact);
        filled = w;
        notional = price * w;
      }
    }
  }

  // A walk or an impact whose price or cost overflows (or turns NaN) has no price to book: the
  // order fills nothing rather than being booked at the 0 that rounding makes of an infinity.
  if (filled > 0 && !(std::isfinite(price) && std::isfinite(notional))) {
    price = ref;
    filled = 0;
    notional = 0;
  }

  r.avg_price = round8(price);
  r.filled_qty = round8(filled);
  r.unfilled_qty = round8(qty - filled);
  r.notional = round8(notional);
  if (bench > 0 && filled > 0) r.slippage_bps = round8((price - bench) * (sell ? -10000.0 : 10000.0) / bench);
  return r;
}

}  // namespace impact
