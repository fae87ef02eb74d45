// Whole runs built from the fuzz input, so that the engine, the fills and the report are what is
// fuzzed rather than the reader. The input's bytes decide, through FuzzedDataProvider, a valid run
// command: built indicator types with parameters near their conventional values (sometimes at an
// edge), rules from the rule grammar over those indicators, prices and arithmetic, each sizing,
// slippage, risk and execution variant, the impact model, the bar count, candle values (sometimes 0,
// negative, 1e300, tiny or the largest doubles), books, prints, derivatives and a reference series
// present or not, and the capital. Inside the schema the shapes vary as well: records written as
// arrays, optional keys left out, unknown keys added.
//
// Checks, beyond the well-formed response of check_response:
// - A specification the constructor refuses is a Parse error with a message, never an exception.
// - Every report reconciles: metrics.pnl is the last equity point minus initial_capital (within a
//   relative 1e-9), or both are null.
// - When every number the input put in is finite and moderate (magnitude 0 or within [1e-6, 1e9],
//   prices and sizes not negative; `moderate` below tracks this), the values that follow from them
//   by sums and products are finite: each trade's entry_price, exit_price, qty and pnl, and every
//   equity point. Ratios are not checked (a Sharpe ratio of a flat curve is null by design, and a
//   trade's return_pct divides by its basis).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../tarvel-core/tests/support.hpp"
#include "harness.hpp"
#include "impact/json/document.hpp"
#include "impact/session.hpp"
#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"

namespace {

using impact::json::Document;
using impact::json::Kind;

// A JSON number; the builder's sums may overflow, which JSON cannot write: those become the largest
// double of their sign.
std::string num(double x) {
  if (std::isnan(x)) x = 0;
  if (std::isinf(x)) x = std::copysign(1.7976931348623157e308, x);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

const std::vector<const tarvel::TypeInfo*>& built_types() {
  static const std::vector<const tarvel::TypeInfo*> types = [] {
    std::vector<const tarvel::TypeInfo*> out;
    for (const tarvel::TypeInfo& t : tarvel::catalogue())
      if (tarvel::is_built(t.name)) out.push_back(&t);
    return out;
  }();
  return types;
}

class Builder {
 public:
  explicit Builder(FuzzedDataProvider& in) : in_(in) {}

  bool moderate = true;  // every number put in was finite and moderate

  // A value near `usual`, now and then an edge value. One that is 0, not finite, of magnitude
  // outside [1e-6, 1e9], or negative where that is not asked for makes the run not moderate.
  double value(double usual, bool may_be_negative = false) {
    static constexpr double kEdges[] = {0, -1, 1e300, -1e300, 1e-300, 5e-324, 1.7976931348623157e308, 1e9,
                                        1e15, 0.5, 1e-9, 4503599627370497.0};
    const double v = in_.ConsumeIntegralInRange<int>(0, 15) != 0
                         ? usual * (1 + in_.ConsumeIntegralInRange<int>(-50, 50) / 100.0)
                         : kEdges[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)];
    if ((v < 0 && !may_be_negative) || !(std::fabs(v) >= 1e-6 && std::fabs(v) <= 1e9)) moderate = false;
    return std::isfinite(v) ? v : usual;
  }

  bool chance(int one_in) { return in_.ConsumeIntegralInRange<int>(0, one_in - 1) == 0; }
  template <class T>
  T pick(std::initializer_list<T> items) {
    return *(items.begin() + in_.ConsumeIntegralInRange<std::size_t>(0, items.size() - 1));
  }

  // A record written as an object of its keys, or (sometimes) as an array of its values in
  // declaration order; now and then with a key the reader skips.
  std::string record(const std::vector<std::pair<std::string, std::string>>& fields, bool array_form_ok = true) {
    if (array_form_ok && chance(6)) {
      std::string t = "[";
      for (std::size_t k = 0; k < fields.size(); ++k) t += (k ? "," : "") + fields[k].second;
      return t + "]";
    }
    std::string t = "{";
    for (std::size_t k = 0; k < fields.size(); ++k) t += (k ? ",\"" : "\"") + fields[k].first + "\":" + fields[k].second;
    if (chance(10)) t += std::string(fields.empty() ? "" : ",") + "\"note\":[1,{\"x\":null}]";
    return t + "}";
  }

  // ---- the specification --------------------------------------------------------------------

  std::string indicators() {
    const auto& types = built_types();
    std::string t = "{";
    const int n = in_.ConsumeIntegralInRange<int>(0, 4);
    for (int k = 0; k < n; ++k) {
      const tarvel::TypeInfo& type = *types[in_.ConsumeIntegralInRange<std::size_t>(0, types.size() - 1)];
      std::vector<double> params = tarvel::testing::walk_params(type);
      for (std::size_t p = 0; p < params.size(); ++p) {
        if (!chance(3)) continue;
        if (type.signature[p] == tarvel::kCount)
          params[p] = chance(8) ? pick<double>({0.0, 2.5, 16777217.0, 1e7, 100000.0}) : in_.ConsumeIntegralInRange<int>(1, 40);
        else
          params[p] = value(params[p] == 0 ? 1 : params[p], true);
      }
      std::string list = "[";
      for (std::size_t p = 0; p < params.size(); ++p) list += (p ? "," : "") + num(params[p]);
      list += "]";
      const std::string name = "i" + std::to_string(k);
      names_.push_back(name);
      for (std::string_view out : type.outputs) names_.push_back(name + "." + std::string(out));
      t += (k ? ",\"" : "\"") + name + "\":" + record({{"type", "\"" + std::string(type.name) + "\""}, {"params", list}});
    }
    return t + "}";
  }

  std::string operand(int depth) {
    switch (in_.ConsumeIntegralInRange<int>(0, depth > 0 ? 5 : 2)) {
      case 0:
        if (!names_.empty()) return "\"" + names_[in_.ConsumeIntegralInRange<std::size_t>(0, names_.size() - 1)] + "\"";
        [[fallthrough]];
      case 1: return num(value(100, true));
      case 2:
        return "{\"price\":\"" + pick<std::string>({"open", "high", "low", "close", "volume", "hlc3", "ohlc4"}) + "\"}";
      case 3: return "{\"prev\":[" + operand(depth - 1) + "," + std::to_string(in_.ConsumeIntegralInRange<int>(0, 5)) + "]}";
      default:
        return "{\"" + pick<std::string>({"add", "sub", "mul", "div"}) + "\":[" + operand(depth - 1) + "," +
               operand(depth - 1) + "]}";
    }
  }

  std::string rule(int depth) {
    const int kind = in_.ConsumeIntegralInRange<int>(0, depth > 0 ? 15 : 10);
    static constexpr const char* kPairs[] = {"gt", "lt", "ge", "le", "eq", "ne", "cross_above", "cross_below"};
    if (kind < 8) return std::string("{\"") + kPairs[kind] + "\":[" + operand(2) + "," + operand(2) + "]}";
    switch (kind) {
      case 8: return "{\"between\":[" + operand(2) + "," + operand(1) + "," + operand(1) + "]}";
      case 9:
      case 10:
        return std::string(kind == 9 ? "{\"rising\":[" : "{\"falling\":[") + operand(2) + "," +
               std::to_string(in_.ConsumeIntegralInRange<int>(0, 4)) + "]}";
      case 11:
      case 12: {
        std::string t = kind == 11 ? "{\"all\":[" : "{\"any\":[";
        const int n = in_.ConsumeIntegralInRange<int>(0, 3);
        for (int k = 0; k < n; ++k) t += (k ? "," : "") + rule(depth - 1);
        return t + "]}";
      }
      case 13: return "{\"not\":" + rule(depth - 1) + "}";
      case 14: return std::string("{\"in_position\":") + (in_.ConsumeBool() ? "true" : "false") + "}";
      default:
        return "{\"bars_since_entry\":{\"" + pick<std::string>({"gt", "lt", "ge", "le", "eq"}) +
               "\":" + std::to_string(in_.ConsumeIntegralInRange<int>(0, 6)) + "}}";
    }
  }

  // Entry rules fire often enough to trade: half the time the plain "flat" rule.
  std::string entry_rule() { return in_.ConsumeBool() ? "{\"in_position\":false}" : rule(2); }

  std::string sizing() {
    switch (in_.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: return "{\"type\":\"fixed_fraction\",\"fraction\":" + num(value(0.5)) + "}";
      case 1: return "{\"fraction\":" + num(value(1)) + ",\"type\":\"fixed_qty\",\"qty\":" + num(value(1)) + "}";
      case 2: return "{\"type\":\"fixed_cash\",\"cash\":" + num(value(1000)) + "}";
      case 3:
        return "{\"type\":\"vol_target\",\"target_vol\":" + num(value(0.2)) +
               ",\"lookback\":" + std::to_string(in_.ConsumeIntegralInRange<int>(0, 30)) + "}";
      default: risk_per_trade_ = true; return "{\"type\":\"risk_per_trade\",\"risk_pct\":" + num(value(1)) + "}";
    }
  }

  std::string optional_number(double usual) { return chance(3) ? "null" : num(value(usual)); }

  std::string strategy() {
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("spec_version", "1");
    f.emplace_back("symbol", "\"X\"");
    f.emplace_back("ref_symbol", chance(2) ? "null" : "\"R\"");
    f.emplace_back("timeframe", "\"" + pick<std::string>({"1m", "1h", "5s", "1d", "15m"}) + "\"");
    f.emplace_back("indicators", indicators());
    f.emplace_back("entry", entry_rule());
    f.emplace_back("exit", rule(2));
    f.emplace_back("short_entry", chance(2) ? "null" : rule(2));
    f.emplace_back("short_exit", chance(2) ? "null" : rule(2));
    f.emplace_back("sizing", sizing());
    // Most choices below keep to the cross-field rules, so that most runs get past the checks.
    std::string slippage = "{\"type\":\"fixed_bps\",\"bps\":0}";
    switch (in_.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: slippage = "{\"type\":\"fixed_bps\",\"bps\":" + num(value(2)) + "}"; break;
      case 1: slippage = "{\"type\":\"spread\"}"; break;
      case 2: slippage = "{\"type\":\"volume_impact\",\"coef\":" + num(value(0.1)) + "}"; break;
      default: break;
    }
    f.emplace_back("costs", record({{"maker_bps", num(value(1))}, {"taker_bps", num(value(4))}, {"slippage", slippage},
                                    {"funding", in_.ConsumeBool() ? "true" : "false"}}));
    f.emplace_back("risk", record({{"stop_loss_pct", risk_per_trade_ && !chance(10) ? num(value(2)) : optional_number(2)}, {"take_profit_pct", optional_number(4)},
                                   {"trailing_stop_pct", optional_number(3)}, {"max_leverage", optional_number(3)},
                                   {"max_position_pct", optional_number(50)},
                                   {"liquidation", in_.ConsumeBool() ? "true" : "false"}}));
    const int order = chance(2) ? 0 : in_.ConsumeIntegralInRange<int>(0, 3);  // market, limit, stop, stop_limit
    const bool at_close = order == 0 && in_.ConsumeBool();
    const bool strict = !chance(10);
    const bool partial = in_.ConsumeBool();
    const auto offset = [&](bool needed) { return strict ? (needed ? num(value(1)) : "null") : optional_number(1); };
    f.emplace_back("execution",
                   record({{"order_type", "\"" + std::string(kOrders[order]) + "\""},
                           {"fill_timing", at_close ? "\"close\"" : "\"next_open\""},
                           {"limit_offset_pct", offset(order == 1 || order == 3)},
                           {"stop_offset_pct", offset(order == 2 || order == 3)},
                           {"latency_bars", std::to_string(at_close && strict ? 0 : in_.ConsumeIntegralInRange<int>(0, 3))},
                           {"partial_fills", partial ? "true" : "false"},
                           {"max_participation", partial && strict ? num(value(0.5)) : optional_number(0.5)}}));
    f.emplace_back("warmup", chance(3) ? std::to_string(in_.ConsumeIntegralInRange<int>(0, 10)) : "null");
    // Optional keys left out now and then (the required ones stay).
    if (chance(3))
      for (std::size_t k = f.size(); k-- > 0;)
        if ((f[k].first == "costs" || f[k].first == "risk" || f[k].first == "execution" || f[k].first == "warmup" ||
             f[k].first == "short_entry" || f[k].first == "short_exit" || f[k].first == "ref_symbol") &&
            chance(2))
          f.erase(f.begin() + static_cast<std::ptrdiff_t>(k));
    return record(f, false);
  }

  std::string spec() {
    std::string model;
    switch (in_.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        model = "{\"kind\":\"orderbook_walk\"" +
                (chance(2) ? std::string() : ",\"levels\":" + std::to_string(in_.ConsumeIntegralInRange<int>(0, 4))) + "}";
        walk_ = true;
        break;
      case 1: model = "{\"kind\":\"linear_impact\",\"coef\":" + num(value(0.1)) + "}"; break;
      default: model = "{\"coef\":" + num(value(0.1)) + ",\"kind\":\"square_root\"}"; break;
    }
    return "{\"strategy\":" + strategy() + ",\"book_model\":" + model + ",\"participation_cap\":" + num(chance(8) ? value(0.8) : pick<double>({1.0, 0.8, 0.5, 0.05})) +
           ",\"latency_ms\":" + std::to_string(pick<int>({0, 0, 500, 60000, 3600000})) + "}";
  }

  // ---- the data -------------------------------------------------------------------------------

  std::string data() {
    const int bars = in_.ConsumeIntegralInRange<int>(chance(20) ? 0 : 1, 64);
    const bool books = walk_ ? !chance(20) : chance(2), reference = chance(2), derivs = chance(2), prints = chance(2);
    std::string candles, book_list, refs, ticks, trades;
    double mid = value(100);
    for (int i = 0; i < bars; ++i) {
      if (chance(4)) mid = value(mid);
      const std::string sep = i ? "," : "";
      const std::int64_t t = chance(40) ? pick<std::int64_t>({INT64_MAX, INT64_MIN, 0, -60000}) : 60000LL * i;
      const double spread = chance(8) ? value(1) : 1;
      const std::string time = std::to_string(t);
      std::vector<std::pair<std::string, std::string>> candle = {
          {"time", time}, {"open", num(mid)}, {"high", num(mid + spread)}, {"low", num(mid - spread)},
          {"close", num(chance(6) ? value(mid) : mid)}};
      if (!chance(5)) candle.emplace_back("volume", num(value(1000)));
      candles += sep + record(candle);
      if (books) {
        std::string bids = "[", asks = "[";
        const int levels = in_.ConsumeIntegralInRange<int>(0, 3);
        for (int k = 0; k < levels; ++k) {
          bids += (k ? "," : "") + record({{"price", num(mid - 0.1 * (k + 1))}, {"size", num(value(5))}});
          asks += (k ? "," : "") + record({{"price", num(chance(10) ? value(mid) : mid + 0.1 * (k + 1))},
                                           {"size", num(value(5))}});
        }
        book_list += sep + record({{"bids", bids + "]"}, {"asks", asks + "]"}});
      }
      if (reference) refs += sep + record({{"time", time}, {"open", num(mid)}, {"high", num(mid + 1)},
                                           {"low", num(mid - 1)}, {"close", num(value(mid))}});
      if (derivs)
        ticks += sep + record({{"funding_rate", num(value(0.0001, true))}, {"mark_price", num(mid)},
                               {"index_price", num(mid)}, {"futures_price", num(mid)},
                               {"open_interest", num(value(1000))}, {"long_size", "600"}, {"short_size", "400"},
                               {"taker_buy_volume", "30"}, {"taker_sell_volume", "20"}, {"long_liquidation", "1"},
                               {"short_liquidation", "2"}, {"timestamp", time}});
      if (prints) {
        std::string bar = "[";
        const int n = in_.ConsumeIntegralInRange<int>(0, 2);
        for (int k = 0; k < n; ++k)
          bar += (k ? "," : "") + record({{"price", num(value(mid))}, {"size", num(value(1))},
                                          {"side", in_.ConsumeBool() ? "\"buy\"" : "\"sell\""}});
        trades += sep + bar + "]";
      }
    }
    std::string t = "{\"candles\":[" + candles + "]";
    if (!chance(4)) {
      capital_ = value(10000);
      t += ",\"capital\":" + num(capital_);
    }
    if (books) t += ",\"books\":[" + book_list + "]";
    else if (chance(4)) t += ",\"books\":null";
    if (reference) t += ",\"reference\":[" + refs + "]";
    if (derivs) t += ",\"derivs\":[" + ticks + "]";
    if (prints) t += ",\"trades\":[" + trades + "]";
    return t + "}";
  }

 private:
  FuzzedDataProvider& in_;
  std::vector<std::string> names_;
  bool walk_ = false;
  bool risk_per_trade_ = false;
  static constexpr const char* kOrders[] = {"market", "limit", "stop", "stop_limit"};
  double capital_ = 100000;
};

// ---- reading the report back ------------------------------------------------------------------

std::optional<std::uint32_t> member(const Document& d, std::uint32_t obj, std::string_view key) {
  if (d[obj].kind != Kind::Object) return std::nullopt;
  for (impact::json::PairCursor c = impact::json::pairs(d, obj); !c.done(); c.advance())
    if (c.name() == key) return c.value();
  return std::nullopt;
}

// The number at `node`, or nothing for null.
std::optional<double> number(const Document& d, std::uint32_t node, std::string_view response) {
  switch (d[node].kind) {
    case Kind::Null: return std::nullopt;
    case Kind::UInt: return static_cast<double>(d[node].u);
    case Kind::Int: return static_cast<double>(d[node].i);
    case Kind::Float: return d[node].f;
    default: fuzz::fail("a number of the report is not a number", response);
  }
}

std::uint32_t need(const Document& d, std::uint32_t obj, std::string_view key, std::string_view response) {
  const auto at = member(d, obj, key);
  if (!at) fuzz::fail("the report lacks a key", std::string(key) + "\n" + std::string(response));
  return *at;
}

void check_report(std::string_view response, bool moderate) {
  Document d;
  if (!d.parse(response)) fuzz::fail("response is not JSON", response);
  const std::uint32_t report = need(d, 0, "report", response);
  const auto capital = number(d, need(d, report, "initial_capital", response), response);
  const std::uint32_t equity = need(d, report, "equity", response);
  std::optional<double> last;
  bool have_last = false;
  for (impact::json::ElemCursor c = impact::json::elements(d, equity); !c.done(); c.advance()) {
    last = number(d, need(d, c.at, "equity", response), response);
    have_last = true;
    if (moderate && !last) fuzz::fail("a null equity point from moderate inputs", response);
  }
  const std::uint32_t trades = need(d, report, "trades", response);
  for (impact::json::ElemCursor c = impact::json::elements(d, trades); !c.done(); c.advance())
    for (std::string_view key : {"entry_price", "exit_price", "qty", "pnl"})
      if (moderate && !number(d, need(d, c.at, key, response), response))
        fuzz::fail("a null trade value from moderate inputs", std::string(key) + "\n" + std::string(response));
  const auto pnl = number(d, need(d, need(d, report, "metrics", response), "pnl", response), response);
  if (!have_last) return;
  const std::optional<double> want =
      last && capital && std::isfinite(*last - *capital) ? std::optional<double>(*last - *capital) : std::nullopt;
  if (pnl.has_value() != want.has_value()) fuzz::fail("metrics.pnl and the equity disagree on null", response);
  if (pnl && std::fabs(*pnl - *want) > 1e-9 * std::fmax(1.0, std::fmax(std::fabs(*last), std::fabs(*capital))))
    fuzz::fail("metrics.pnl is not the last equity point minus the initial capital", response);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Builder b(in);
  const std::string spec = b.spec();
  const std::string run = "{\"cmd\":\"run\",\"data\":" + b.data() + "}";
  impact::Session session;
  const impact::Checked opened = session.open(spec);
  if (!opened) {
    if (opened.error().message().empty()) fuzz::fail("a refused specification without a message", spec);
    return 0;
  }
  const std::string response = session.command(run);
  fuzz::check_response(response);
  if (fuzz::starts_with(response, R"({"report":{)")) check_report(response, b.moderate);
  return 0;
}
