// The specification of a backtest: strategy, sizing, costs, risk, execution and the market-impact
// model, and how it reads from JSON. Reading checks shape and types only; the rules that tie
// fields together are checked when a run starts (check_cross_fields).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "impact/errors.hpp"
#include "impact/json/read.hpp"
#include "impact/json/tagged.hpp"
#include "impact/spec/rules.hpp"
#include "tarvel/feed.hpp"

namespace impact {

// One declared indicator.
struct IndicatorSpec {
  std::string type;                  // registry type name
  std::vector<double> params;        // positional, checked by the registry when built
  std::optional<tarvel::Feed> feed;  // declared input; only compared with the type's own feed
};

// Position sizing methods.
struct FixedFraction {
  double fraction = 0.0;  // of equity
};
struct FixedQty {
  double qty = 0.0;  // units of the instrument
};
struct FixedCash {
  double cash = 0.0;  // money per entry
};
struct VolTarget {
  double target_vol = 0.0;   // fraction
  std::uint32_t lookback = 0;  // bars
};
struct RiskPerTrade {
  double risk_pct = 0.0;  // percent of equity lost at the stop
};
using Sizing = std::variant<FixedFraction, FixedQty, FixedCash, VolTarget, RiskPerTrade>;

// Slippage models of the cost settings.
struct FixedBps {
  double bps = 0.0;
};
struct Spread {};
struct VolumeImpact {
  double coef = 0.0;
};
using Slippage = std::variant<FixedBps, Spread, VolumeImpact>;

struct Costs {
  double maker_bps = 0.0;
  double taker_bps = 0.0;
  Slippage slippage;  // fixed_bps 0 unless given
  bool funding = false;
};

struct Risk {
  std::optional<double> stop_loss_pct;
  std::optional<double> take_profit_pct;
  std::optional<double> trailing_stop_pct;
  std::optional<double> max_leverage;
  std::optional<double> max_position_pct;
  bool liquidation = false;
};

enum class OrderType : std::uint8_t { Market, Limit, Stop, StopLimit };
enum class FillTiming : std::uint8_t { NextOpen, Close };

struct Execution {
  OrderType order_type = OrderType::Market;
  FillTiming fill_timing = FillTiming::NextOpen;
  std::optional<double> limit_offset_pct;
  std::optional<double> stop_offset_pct;
  std::uint32_t latency_bars = 0;
  bool partial_fills = false;
  std::optional<double> max_participation;  // fraction of the bar's depth
};

// Market-impact models.
struct OrderbookWalk {
  std::optional<std::uint64_t> levels;  // absent: every level of the book
};
struct LinearImpact {
  double coef = 0.0;
};
struct SquareRoot {
  double coef = 0.0;
};
using BookModel = std::variant<OrderbookWalk, LinearImpact, SquareRoot>;

struct StrategySpec {
  std::uint32_t spec_version = 1;
  std::string symbol;                               // as written
  std::optional<std::string> ref_symbol;            // carried, not used by a run
  std::string timeframe;                            // as written; see parse_timeframe
  std::map<std::string, IndicatorSpec> indicators;  // by declared name, byte order
  Rule entry;
  Rule exit;
  std::optional<Rule> short_entry;
  std::optional<Rule> short_exit;
  Sizing sizing;
  Costs costs;
  Risk risk;
  Execution execution;
  std::optional<std::uint32_t> warmup;  // bars; replaces the indicators' own warm-up
};

struct ImpactSpec {
  StrategySpec strategy;
  BookModel book_model;
  double participation_cap = 1.0;  // fraction of visible depth one fill may take
  std::uint64_t latency_ms = 0;
};

// Reads the constructor's text: strict, with positions.
tarvel::Expected<ImpactSpec, json::ReadError> read_spec_text(std::string_view text);
// Reads the "spec" value of a command: last key wins, no positions.
tarvel::Expected<ImpactSpec, json::ReadError> read_spec_value(const json::Document& doc, std::uint32_t node);

// The rules between fields that reading cannot see, checked in a fixed order when a run starts.
// The first broken rule gives its BadSpec error.
Checked check_cross_fields(const ImpactSpec& spec);

}  // namespace impact

namespace impact::json {

template <>
struct Words<tarvel::Feed> {
  static constexpr std::array<std::string_view, 6> names{
      tarvel::json_word(tarvel::Feed::Kline),      tarvel::json_word(tarvel::Feed::Trade),
      tarvel::json_word(tarvel::Feed::Orderbook),  tarvel::json_word(tarvel::Feed::TradeQuote),
      tarvel::json_word(tarvel::Feed::Derivatives), tarvel::json_word(tarvel::Feed::CrossSection)};
  static_assert([] {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] != tarvel::json_word(static_cast<tarvel::Feed>(k))) return false;
    return true;
  }());
};

template <>
struct Words<OrderType> {
  static constexpr std::array<std::string_view, 4> names{"market", "limit", "stop", "stop_limit"};
  static_assert(names.size() == static_cast<std::size_t>(OrderType::StopLimit) + 1 &&
                names[static_cast<std::size_t>(OrderType::Stop)] == "stop");
};

template <>
struct Words<FillTiming> {
  static constexpr std::array<std::string_view, 2> names{"next_open", "close"};
  static_assert(names.size() == static_cast<std::size_t>(FillTiming::Close) + 1 &&
                names[static_cast<std::size_t>(FillTiming::Close)] == "close");
};

template <>
struct Record<IndicatorSpec> {
  static constexpr std::string_view name = "IndicatorSpec";
  static constexpr auto fields = std::tuple{req("type", &IndicatorSpec::type), opt("params", &IndicatorSpec::params),
                                            opt("feed", &IndicatorSpec::feed)};
};

template <>
struct Record<FixedFraction> {
  static constexpr std::string_view name = "variant Sizing::FixedFraction";
  static constexpr auto fields = std::tuple{req("fraction", &FixedFraction::fraction)};
};
template <>
struct Record<FixedQty> {
  static constexpr std::string_view name = "variant Sizing::FixedQty";
  static constexpr auto fields = std::tuple{req("qty", &FixedQty::qty)};
};
template <>
struct Record<FixedCash> {
  static constexpr std::string_view name = "variant Sizing::FixedCash";
  static constexpr auto fields = std::tuple{req("cash", &FixedCash::cash)};
};
template <>
struct Record<VolTarget> {
  static constexpr std::string_view name = "variant Sizing::VolTarget";
  static constexpr auto fields =
      std::tuple{req("target_vol", &VolTarget::target_vol), req("lookback", &VolTarget::lookback)};
};
template <>
struct Record<RiskPerTrade> {
  static constexpr std::string_view name = "variant Sizing::RiskPerTrade";
  static constexpr auto fields = std::tuple{req("risk_pct", &RiskPerTrade::risk_pct)};
};
template <>
struct Tagged<Sizing> {
  static constexpr std::string_view name = "Sizing";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 5> tags{"fixed_fraction", "fixed_qty", "fixed_cash", "vol_target",
                                                       "risk_per_trade"};
};

template <>
struct Record<FixedBps> {
  static constexpr std::string_view name = "variant Slippage::FixedBps";
  static constexpr auto fields = std::tuple{req("bps", &FixedBps::bps)};
};
template <>
struct Record<Spread> {
  static constexpr std::string_view name = "variant Slippage::Spread";
  static constexpr auto fields = std::tuple{};
};
template <>
struct Record<VolumeImpact> {
  static constexpr std::string_view name = "variant Slippage::VolumeImpact";
  static constexpr auto fields = std::tuple{req("coef", &VolumeImpact::coef)};
};
template <>
struct Tagged<Slippage> {
  static constexpr std::string_view name = "Slippage";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 3> tags{"fixed_bps", "spread", "volume_impact"};
};

template <>
struct Record<OrderbookWalk> {
  static constexpr std::string_view name = "variant BookModel::OrderbookWalk";
  static constexpr auto fields = std::tuple{opt("levels", &OrderbookWalk::levels)};
};
template <>
struct Record<LinearImpact> {
  static constexpr std::string_view name = "variant BookModel::LinearImpact";
  static constexpr auto fields = std::tuple{req("coef", &LinearImpact::coef)};
};
template <>
struct Record<SquareRoot> {
  static constexpr std::string_view name = "variant BookModel::SquareRoot";
  static constexpr auto fields = std::tuple{req("coef", &SquareRoot::coef)};
};
template <>
struct Tagged<BookModel> {
  static constexpr std::string_view name = "BookModel";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 3> tags{"orderbook_walk", "linear_impact", "square_root"};
};

template <>
struct Record<Costs> {
  static constexpr std::string_view name = "Costs";
  static constexpr auto fields = std::tuple{opt("maker_bps", &Costs::maker_bps), opt("taker_bps", &Costs::taker_bps),
                                            opt("slippage", &Costs::slippage), opt("funding", &Costs::funding)};
};

template <>
struct Record<Risk> {
  static constexpr std::string_view name = "Risk";
  static constexpr auto fields = std::tuple{
      opt("stop_loss_pct", &Risk::stop_loss_pct),   opt("take_profit_pct", &Risk::take_profit_pct),
      opt("trailing_stop_pct", &Risk::trailing_stop_pct), opt("max_leverage", &Risk::max_leverage),
      opt("max_position_pct", &Risk::max_position_pct),   opt("liquidation", &Risk::liquidation)};
};

template <>
struct Record<Execution> {
  using E = Execution;
  static constexpr std::string_view name = "Execution";
  static constexpr auto fields = std::tuple{
      opt("order_type", &E::order_type),          opt("fill_timing", &E::fill_timing),
      opt("limit_offset_pct", &E::limit_offset_pct), opt("stop_offset_pct", &E::stop_offset_pct),
      opt("latency_bars", &E::latency_bars),      opt("partial_fills", &E::partial_fills),
      opt("max_participation", &E::max_participation)};
};

template <>
struct Record<StrategySpec> {
  using S = StrategySpec;
  static constexpr std::string_view name = "StrategySpec";
  static constexpr auto fields = std::tuple{
      opt("spec_version", &S::spec_version), req("symbol", &S::symbol),
      opt("ref_symbol", &S::ref_symbol),     req("timeframe", &S::timeframe),
      req("indicators", &S::indicators),     req("entry", &S::entry),
      req("exit", &S::exit),                 opt("short_entry", &S::short_entry),
      opt("short_exit", &S::short_exit),     req("sizing", &S::sizing),
      opt("costs", &S::costs),               opt("risk", &S::risk),
      opt("execution", &S::execution),       opt("warmup", &S::warmup)};
};

template <>
struct Record<ImpactSpec> {
  static constexpr std::string_view name = "ImpactSpec";
  static constexpr auto fields =
      std::tuple{req("strategy", &ImpactSpec::strategy), req("book_model", &ImpactSpec::book_model),
                 opt("participation_cap", &ImpactSpec::participation_cap),
                 opt("latency_ms", &ImpactSpec::latency_ms)};
};

}  // namespace impact::json
