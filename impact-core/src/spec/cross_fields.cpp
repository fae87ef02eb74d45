#include <cmath>
#include <string>

#include "impact/spec/spec.hpp"
#include "tarvel/registry.hpp"

namespace impact {

namespace {

// The checks of the strategy itself (its version, sizing, indicator feeds and execution) name it in
// their texts with this prefix; those of the impact settings do not.
RunError invalid_strategy(std::string text) {
  return {RunError::Kind::BadSpec, "invalid strategy spec: " + std::move(text)};
}

RunError bad_spec(std::string text) { return {RunError::Kind::BadSpec, std::move(text)}; }

// The long texts are wrapped in the middle; the run of blanks is part of the text.
const std::string kRiskNeedsStop = "sizing risk_per_trade requires risk.stop_loss_pct: the position size is" +
                                   std::string(18, ' ') + "derived from the distance to the stop";
const std::string kStopLimitNeedsBoth = "stop_limit order_type requires both execution.stop_offset_pct and" +
                                        std::string(22, ' ') + "execution.limit_offset_pct";

Checked check_execution(const Execution& e) {
  switch (e.order_type) {
    case OrderType::Market: break;
    case OrderType::Limit:
      if (!e.limit_offset_pct) return invalid_strategy("limit order_type requires execution.limit_offset_pct");
      break;
    case OrderType::Stop:
      if (!e.stop_offset_pct) return invalid_strategy("stop order_type requires execution.stop_offset_pct");
      break;
    case OrderType::StopLimit:
      if (!e.stop_offset_pct || !e.limit_offset_pct) return invalid_strategy(kStopLimitNeedsBoth);
      break;
  }
  if (e.partial_fills && !e.max_participation)
    return invalid_strategy("partial_fills requires execution.max_participation");
  if (e.fill_timing == FillTiming::Close) {
    if (e.order_type != OrderType::Market) return invalid_strategy("fill_timing close requires a market order_type");
    if (e.latency_bars != 0) return invalid_strategy("fill_timing close is incompatible with latency_bars");
  }
  return Ok{};
}

}  // namespace

Checked check_cross_fields(const ImpactSpec& spec) {
  const StrategySpec& st = spec.strategy;
  if (st.spec_version != 1)
    return invalid_strategy("spec_version " + std::to_string(st.spec_version) +
                            " is not supported; this build reads 1..=1");

  if (std::holds_alternative<RiskPerTrade>(st.sizing) && !st.risk.stop_loss_pct) return invalid_strategy(kRiskNeedsStop);

  // A type the registry does not know is left to the build, which names it.
  for (const auto& [name, ind] : st.indicators) {
    if (!ind.feed) continue;
    const std::optional<tarvel::Feed> consumed = tarvel::feed_of(ind.type);
    if (consumed && *consumed != *ind.feed)
      return invalid_strategy("indicator '" + name + "' (" + ind.type + ") declares feed " +
                              std::string(tarvel::display_name(*ind.feed)) + " but consumes " +
                              std::string(tarvel::display_name(*consumed)));
  }

  if (Checked c = check_execution(st.execution); !c) return c;

  // Written so that NaN fails.
  if (!(spec.participation_cap > 0.0 && spec.participation_cap <= 1.0))
    return bad_spec("participation_cap must be in (0, 1]");

  const double* coef = nullptr;
  if (const auto* m = std::get_if<LinearImpact>(&spec.book_model)) coef = &m->coef;
  if (const auto* m = std::get_if<SquareRoot>(&spec.book_model)) coef = &m->coef;
  if (coef && !(std::isfinite(*coef) && *coef >= 0.0)) return bad_spec("impact coef must be finite and >= 0");

  // The impact model prices every fill, so no other slippage may be configured.
  const auto* fixed = std::get_if<FixedBps>(&st.costs.slippage);
  if (!fixed || !(fixed->bps == 0.0)) return bad_spec("impact runs override slippage; remove costs.slippage");

  return Ok{};
}

}  // namespace impact
