/*
 * Turns a sizing rule into a quantity at a given price, then caps its notional by the leverage and
 * position limits. close_volatility supplies the spread of close-to-close returns that the
 * volatility-target rule divides by. Any path that cannot size a position returns no value rather
 * than zero.
 */
#include "impact/run/sizing.hpp"

#include <cmath>

#include "impact/numbers.hpp"

namespace impact {

namespace {

// Calls f(r) for each simple return of the closes, in order.
template <class F>
void for_each_return(std::span<const tarvel::Candle> closes, F&& f) {
  for (std::size_t j = 0; j + 1 < closes.size(); ++j) {
    const double c = closes[j].close;
    // A zero close starts no return, so that pair is skipped and the count covers only the returns
    // taken.
    if (std::fabs(c) > kEps) f((closes[j + 1].close - c) / c);
  }
}

}  // namespace

std::optional<double> close_volatility(std::span<const tarvel::Candle> history, std::uint32_t lookback) noexcept {
  // lookback closes give at most lookback - 1 returns; the deviation is the population one,
  // divided by that count.
  if (lookback < 2 || history.size() < lookback) return std::nullopt;
  const auto closes = history.last(lookback);
  double sum = 0;
  std::size_t m = 0;
  for_each_return(closes, [&](double r) { sum += r, ++m; });
  if (m == 0) return std::nullopt;
  const double mean = sum / static_cast<double>(m);
  double squares = 0;
  for_each_return(closes, [&](double r) { squares += (r - mean) * (r - mean); });
  const double variance = squares / static_cast<double>(m);
  // Written so that NaN fails; a flat series has no volatility to divide by.
  if (!(variance > 0)) return std::nullopt;
  return std::sqrt(variance);
}

std::optional<double> wanted_quantity(const Sizing& sizing, const Risk& risk, double price, double cash,
                                      std::span<const tarvel::Candle> history) noexcept {
  if (price <= 0 || cash <= 0) return std::nullopt;
  double q = 0;
  if (const auto* s = std::get_if<FixedFraction>(&sizing)) {
    q = s->fraction * cash / price;
  } else if (const auto* s = std::get_if<FixedQty>(&sizing)) {
    q = s->qty;
  } else if (const auto* s = std::get_if<FixedCash>(&sizing)) {
    q = s->cash / price;
  } else if (const auto* s = std::get_if<VolTarget>(&sizing)) {
    const auto vol = close_volatility(history, s->lookback);
    if (!vol) return std::nullopt;
    // Example: target 0.02, cash 10000, vol 0.01 and price 50 give 0.02 * 10000 / 0.01 / 50 = 400.
    q = s->target_vol * cash / *vol / price;
  } else if (const auto* s = std::get_if<RiskPerTrade>(&sizing)) {
    if (!risk.stop_loss_pct || *risk.stop_loss_pct <= 0) return std::nullopt;
    // Cash at risk over the loss per unit at the stop. Example: 1% of 10000 cash is 100, and a 2%
    // stop at price 50 loses 1 per unit, so the quantity is 100.
    q = (s->risk_pct * cash / 100) / (price * *risk.stop_loss_pct / 100);
  }
  if (q <= 0) return std::nullopt;
  // fmin keeps the other side when one is NaN: a NaN cap leaves the notional alone.
  double cap = risk.max_leverage ? *risk.max_leverage * cash : cash;
  if (risk.max_position_pct) cap = std::fmin(cap, *risk.max_position_pct * cash / 100);
  // The cap is on notional, so the quantity goes to cash and back. Example: 100 units at 50 capped
  // at 4000 gives 80.
  const double wanted = std::fmin(q * price, cap) / price;
  if (!(wanted > 0)) return std::nullopt;
  return wanted;
}

}  // namespace impact
