#include "impact/run/report.hpp"

#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <sys/mman.h>

#include "impact/json/write.hpp"
#include "impact/numbers.hpp"
#include "impact/run/number_text.hpp"

namespace impact {

namespace {

// Simple return of one bar over the previous one; a previous equity of (about) zero has no return.
inline double bar_return(double prev, double next) { return std::fabs(prev) < kEps ? 0.0 : next / prev - 1.0; }

// Largest fall from the running peak, in percent; only peaks above zero count.
double max_drawdown_pct(std::span<const double> equity) {
  double peak = -std::numeric_limits<double>::infinity();
  double worst = 0;
  for (const double v : equity) {
    if (v > peak) peak = v;
    if (peak > 0) {
      const double dd = (peak - v) / peak * 100.0;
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

}  // namespace

Metrics compute_metrics(std::span<const double> equity, std::span<const ClosedTrade> trades, double capital) {
  Metrics m;
  const std::size_t n = equity.size();
  const double final_equity = n == 0 ? capital : equity[n - 1];
  m.pnl = final_equity - capital;
  m.return_pct = std::fabs(capital) < kEps ? 0.0 : (final_equity - capital) / capital * 100.0;

  if (n >= 2) {
    // Returns are recomputed in each pass instead of stored: the same division gives the same bits,
    // and a long curve needs no scratch array.
    const double count = static_cast<double>(n - 1);
    double sum = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) sum += bar_return(equity[k], equity[k + 1]);
    const double mean = sum / count;
    double sq = 0;
    double down_sq = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const double r = bar_return(equity[k], equity[k + 1]);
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
  char buf[kMaxNumberText];
  out.append(buf, format_float(buf, x));
}

namespace {

// The report text is built in a small buffer that stays in the cache and is handed to the string a
// block at a time: fields are written with plain stores, and the string grows by a few appends instead
// of one per field. The buffer is on the heap: the writer may run on a thread with a small stack.
class TextSink {
 public:
  explicit TextSink(std::string& out, TextPieces* pieces = nullptr)
      : out_(out), pieces_(pieces), buf_(std::make_unique_for_overwrite<char[]>(kBlock)), w_(buf_.get()) {}

  // A place for n more bytes (n <= kBlock); the caller writes there and hands the end to commit().
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(buf_.get() + kBlock - w_) < n) flush();
    return w_;
  }
  void commit(char* end) noexcept { w_ = end; }

  template <std::size_t N>
  void literal(const char (&text)[N]) {
    char* w = room(N - 1);
    std::memcpy(w, text, N - 1);
    commit(w + N - 1);
  }
  void number(double x) { commit(format_float(room(kMaxNumberText), x)); }
  void integer(std::int64_t v) { commit(format_int(room(kMaxNumberText), v)); }
  void integer(std::uint64_t v) { commit(format_uint(room(kMaxNumberText), v)); }
  void string(std::string_view s) {
    flush();
    json::write_string(out_, s);
  }
  void flush() {
    out_.append(buf_.get(), w_);
    w_ = buf_.get();
    if (pieces_ != nullptr && out_.size() >= kPiece) {
      pieces_->piece(out_);
      out_.clear();  // its room is written again: the piece stays in the cache for the one who takes it
    }
  }

  // The last of the text, left in the string.
  void finish() {
    out_.append(buf_.get(), w_);
    w_ = buf_.get();
  }

  // The size of the pieces handed over, when they are.
  static constexpr std::size_t kPiece = std::size_t{1} << 20;

 private:
  static constexpr std::size_t kBlock = std::size_t{16} << 10;
  std::string& out_;
  TextPieces* pieces_;
  std::unique_ptr<char[]> buf_;
  char* w_;
};

// Asks for transparent huge pages under the reserved room of a long text: its first writes then fault
// in 2 MiB at a time instead of 4 KiB, a few dozen faults for a 50 MB report instead of twelve thousand.
void prefer_huge_pages(std::string& out) noexcept {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(out.data());
  const std::uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = (begin + out.capacity()) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only: failure is harmless
}

// The equity curve, the bulk of a long report. A value bit-equal to the one before it (the account
// out of the market) reuses that one's text, and a time the leading digits of the one before it.
void write_equity(TextSink& sink, std::span<const double> equity, const BarTimes& times) {
  constexpr char kTime[] = "{\"time\":";
  constexpr char kEquity[] = ",\"equity\":";
  constexpr std::size_t kRoom = 2 + sizeof kTime + sizeof kEquity + 2 * kMaxNumberText;
  char value[kMaxNumberText];
  std::size_t value_len = 0;
  std::uint64_t value_bits = 0;
  bool have_value = false;
  constexpr std::int64_t kEight = 100000000;
  char upper_text[kMaxNumberText];
  std::size_t upper_len = 0;
  std::uint64_t upper_value = ~std::uint64_t{0};
  for (std::size_t i = 0; i < equity.size(); ++i) {
    const double v = equity[i];
    char* w = sink.room(kRoom);
    if (i != 0) *w++ = ',';
    std::memcpy(w, kTime, sizeof kTime - 1);
    w += sizeof kTime - 1;
    const std::int64_t t = times[i];
    if (t >= kEight) {
      // All but the last eight digits change only every 10^8 ms (a day and a bit): written once.
      const auto u = static_cast<std::uint64_t>(t);
      const std::uint64_t upper = u / kEight;
      if (upper != upper_value) {
        upper_len = static_cast<std::size_t>(format_uint(upper_text, upper) - upper_text);
        upper_value = upper;
      }
      std::memcpy(w, upper_text, 16);  // upper < 10^11
      w = format_eight_digits(w + upper_len, static_cast<std::uint32_t>(u - upper * kEight));
    } else {
      w = format_int(w, t);
    }
    std::memcpy(w, kEquity, sizeof kEquity - 1);
    w += sizeof kEquity - 1;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (!have_value || bits != value_bits) {
      value_len = static_cast<std::size_t>(format_float(value, v) - value);
      value_bits = bits;
      have_value = true;
    }
    std::memcpy(w, value, kMaxNumberText);  // the whole buffer: a fixed-size copy, the room allows it
    w += value_len;
    *w++ = '}';
    sink.commit(w);
  }
}

}  // namespace

std::string write_report(const RunResult& result, const Metrics& metrics, TextPieces* pieces) {
  // Sized up front so that a long run is written without regrowing (and copying) the buffer: an equity point
  // with a 13-digit time and a 17-digit value takes 51 bytes, a trade with such values about 230.
  constexpr std::size_t kFixed = 640;
  constexpr std::size_t kPerTrade = 240;
  constexpr std::size_t kPerPoint = 56;
  const std::size_t bound = kFixed + result.symbol.size() + result.timeframe.size() +
                            kPerTrade * result.trades.size() + kPerPoint * result.equity.size();
  std::string out;
  if (pieces != nullptr && bound > 2 * TextSink::kPiece) {
    // Written a piece at a time into the same room.
    pieces->expect(bound);
    out.reserve(TextSink::kPiece + (std::size_t{64} << 10));
  } else {
    pieces = nullptr;
    out.reserve(bound);
    prefer_huge_pages(out);
  }
  TextSink sink(out, pieces);

  sink.literal("{\"report\":{\"schema_version\":1,\"symbol\":");
  sink.string(result.symbol);
  sink.literal(",\"timeframe\":");
  sink.string(result.timeframe);

  sink.literal(",\"metrics\":{\"pnl\":");
  sink.number(metrics.pnl);
  sink.literal(",\"return_pct\":");
  sink.number(metrics.return_pct);
  sink.literal(",\"sharpe\":");
  sink.number(metrics.sharpe);
  sink.literal(",\"sortino\":");
  sink.number(metrics.sortino);
  sink.literal(",\"calmar\":");
  sink.number(metrics.calmar);
  sink.literal(",\"max_drawdown\":");
  sink.number(metrics.max_drawdown);
  sink.literal(",\"win_rate\":");
  sink.number(metrics.win_rate);
  sink.literal(",\"profit_factor\":");
  sink.number(metrics.profit_factor);
  sink.literal(",\"num_trades\":");
  sink.integer(metrics.num_trades);

  sink.literal("},\"trades\":[");
  for (std::size_t i = 0; i < result.trades.size(); ++i) {
    const ClosedTrade& t = result.trades[i];
    if (i != 0) sink.literal(",");
    sink.literal("{\"entry_time\":");
    sink.integer(t.entry_time);
    sink.literal(",\"exit_time\":");
    sink.integer(t.exit_time);
    sink.literal(",\"entry_price\":");
    sink.number(t.entry_price);
    sink.literal(",\"exit_price\":");
    sink.number(t.exit_price);
    sink.literal(",\"qty\":");
    sink.number(t.qty);
    sink.literal(",\"pnl\":");
    sink.number(t.pnl);
    sink.literal(",\"return_pct\":");
    sink.number(t.return_pct);
    sink.literal(",\"reason\":");
    sink.string(t.reason);
    sink.literal("}");
  }

  sink.literal("],\"equity\":[");
  write_equity(sink, result.equity, result.times);

  sink.literal("],\"fees_paid\":");
  sink.number(result.fees_paid);
  sink.literal(",\"initial_capital\":");
  sink.number(result.initial_capital);
  sink.literal("},\"impact_stats\":{\"avg_slippage_bps\":");
  sink.number(result.avg_slippage_bps);
  sink.literal(",\"liquidity_consumed\":");
  sink.number(result.liquidity_consumed);
  sink.literal(",\"orders_partially_filled\":");
  sink.integer(result.orders_partially_filled);
  sink.literal("}}");
  sink.finish();
  return out;
}

}  // namespace impact
