#include "impact/run/report.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "impact/json/write.hpp"
#include "impact/numbers.hpp"

namespace impact {

namespace {

// Simple return of one bar over the previous one; a previous equity of (about) zero has no return.
inline double bar_return(double prev, double next) { return std::fabs(prev) < kEps ? 0.0 : next / prev - 1.0; }

// Largest fall from the running peak, in percent; only peaks above zero count.
double max_drawdown_pct(std::span<const EquityPoint> equity) {
  double peak = -std::numeric_limits<double>::infinity();
  double worst = 0;
  for (const EquityPoint& p : equity) {
    if (p.equity > peak) peak = p.equity;
    if (peak > 0) {
      const double dd = (peak - p.equity) / peak * 100.0;
      if (dd > worst) worst = dd;
    }
  }
  return worst;
}

// Ratio whose denominator may vanish: a positive numerator over nothing is unbounded, anything else is 0.
inline double ratio_or_unbounded(double num, double den) {
  if (std::fabs(den) < kEps) return num > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return num / den;
}

template <class Int>
void write_int(std::string& out, Int v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

Metrics compute_metrics(std::span<const EquityPoint> equity, std::span<const ClosedTrade> trades, double capital) {
  Metrics m;
  const std::size_t n = equity.size();
  const double final_equity = n == 0 ? capital : equity[n - 1].equity;
  m.pnl = final_equity - capital;
  m.return_pct = std::fabs(capital) < kEps ? 0.0 : (final_equity - capital) / capital * 100.0;

  if (n >= 2) {
    // Returns are recomputed in each pass instead of stored: the same division gives the same bits,
    // and a long curve needs no scratch array.
    const double count = static_cast<double>(n - 1);
    double sum = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) sum += bar_return(equity[k].equity, equity[k + 1].equity);
    const double mean = sum / count;
    double sq = 0;
    double down_sq = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const double r = bar_return(equity[k].equity, equity[k + 1].equity);
      const double d = r - mean;
      sq += d * d;
      const double neg = r < 0 ? r : 0.0;
      down_sq += neg * neg;
    }
    const double sd = std::sqrt(sq / count);
    const double dd = std::sqrt(down_sq / count);
    m.sharpe = std::fabs(sd) < kEps ? 0.0 : mean / sd;
    m.sortino = std::fabs(dd) < kEps ? 0.0 : mean / dd;
  }

  m.max_drawdown = max_drawdown_pct(equity);
  m.calmar = ratio_or_unbounded(m.return_pct, m.max_drawdown);

  std::uint64_t wins = 0;
  double gross_profit = 0;
  double gross_loss = 0;
  for (const ClosedTrade& t : trades) {
    if (t.pnl > 0) {
      ++wins;
      gross_profit += t.pnl;
    } else if (t.pnl < 0) {
      gross_loss += -t.pnl;
    }
  }
  m.num_trades = trades.size();
  m.win_rate = trades.empty() ? 0.0 : static_cast<double>(wins) / static_cast<double>(trades.size()) * 100.0;
  m.profit_factor = ratio_or_unbounded(gross_profit, gross_loss);
  return m;
}

void write_float(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out.append("null", 4);
    return;
  }
  if (x == 0) {
    if (std::signbit(x))
      out.append("-0.0", 4);
    else
      out.append("0.0", 3);
    return;
  }

  // Shortest round-trip form in scientific notation: "d[.ddd]e±XX[X]".
  char sci[32];
  const char* const sci_end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;

  char digits[20];
  int k = 0;
  digits[k++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) digits[k++] = *p;
  }
  ++p;  // 'e'
  const bool exp_negative = *p == '-';
  ++p;  // sign
  int m = 0;
  for (; p != sci_end; ++p) m = m * 10 + (*p - '0');
  if (exp_negative) m = -m;

  char buf[40];
  char* w = buf;
  if (negative) *w++ = '-';
  if (m >= -5 && m <= -1) {
    *w++ = '0';
    *w++ = '.';
    for (int z = 0; z < -m - 1; ++z) *w++ = '0';
    std::memcpy(w, digits, k);
    w += k;
  } else if (m >= 0 && m <= 15) {
    const int int_len = m + 1;
    if (k <= int_len) {
      std::memcpy(w, digits, k);
      w += k;
      for (int z = k; z < int_len; ++z) *w++ = '0';
      *w++ = '.';
      *w++ = '0';
    } else {
      std::memcpy(w, digits, int_len);
      w += int_len;
      *w++ = '.';
      std::memcpy(w, digits + int_len, k - int_len);
      w += k - int_len;
    }
  } else {
    *w++ = digits[0];
    if (k > 1) {
      *w++ = '.';
      std::memcpy(w, digits + 1, k - 1);
      w += k - 1;
    }
    *w++ = 'e';
    w = std::to_chars(w, buf + sizeof buf, m).ptr;
  }
  out.append(buf, w);
}

std::string write_report(const RunResult& result, const Metrics& metrics) {
  // Sized up front so that a long run is written without regrowing (and copying) the buffer: an equity point
  // with a 13-digit time and a 17-digit value takes 51 bytes, a trade with such values about 230.
  constexpr std::size_t kFixed = 640;
  constexpr std::size_t kPerTrade = 240;
  constexpr std::size_t kPerPoint = 56;
  std::string out;
  out.reserve(kFixed + result.symbol.size() + result.timeframe.size() + kPerTrade * result.trades.size() +
              kPerPoint * result.equity.size());

  out.append("{\"report\":{\"schema_version\":1,\"symbol\":");
  json::write_string(out, result.symbol);
  out.append(",\"timeframe\":");
  json::write_string(out, result.timeframe);

  out.append(",\"metrics\":{\"pnl\":");
  write_float(out, metrics.pnl);
  out.append(",\"return_pct\":");
  write_float(out, metrics.return_pct);
  out.append(",\"sharpe\":");
  write_float(out, metrics.sharpe);
  out.append(",\"sortino\":");
  write_float(out, metrics.sortino);
  out.append(",\"calmar\":");
  write_float(out, metrics.calmar);
  out.append(",\"max_drawdown\":");
  write_float(out, metrics.max_drawdown);
  out.append(",\"win_rate\":");
  write_float(out, metrics.win_rate);
  out.append(",\"profit_factor\":");
  write_float(out, metrics.profit_factor);
  out.append(",\"num_trades\":");
  write_int(out, metrics.num_trades);

  out.append("},\"trades\":[");
  for (std::size_t i = 0; i < result.trades.size(); ++i) {
    const ClosedTrade& t = result.trades[i];
    if (i != 0) out.push_back(',');
    out.append("{\"entry_time\":");
    write_int(out, t.entry_time);
    out.append(",\"exit_time\":");
    write_int(out, t.exit_time);
    out.append(",\"entry_price\":");
    write_float(out, t.entry_price);
    out.append(",\"exit_price\":");
    write_float(out, t.exit_price);
    out.append(",\"qty\":");
    write_float(out, t.qty);
    out.append(",\"pnl\":");
    write_float(out, t.pnl);
    out.append(",\"return_pct\":");
    write_float(out, t.return_pct);
    out.append(",\"reason\":");
    json::write_string(out, t.reason);
    out.push_back('}');
  }

  out.append("],\"equity\":[");
  for (std::size_t i = 0; i < result.equity.size(); ++i) {
    const EquityPoint& p = result.equity[i];
    if (i != 0) out.push_back(',');
    out.append("{\"time\":");
    write_int(out, p.time);
    out.append(",\"equity\":");
    write_float(out, p.equity);
    out.push_back('}');
  }

  out.append("],\"fees_paid\":");
  write_float(out, result.fees_paid);
  out.append(",\"initial_capital\":");
  write_float(out, result.initial_capital);
  out.append("},\"impact_stats\":{\"avg_slippage_bps\":");
  write_float(out, result.avg_slippage_bps);
  out.append(",\"liquidity_consumed\":");
  write_float(out, result.liquidity_consumed);
  out.append(",\"orders_partially_filled\":");
  write_int(out, result.orders_partially_filled);
  out.append("}}", 2);
  return out;
}

}  // namespace impact
