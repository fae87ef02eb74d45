// The run entry of `tarvel_impact._columns`: a backtest over market data given as columns.
//
//   run(spec, capital, time, open, high, low, close, volume=None, books=None, prints=None, derivs=None,
//       reference=None)
//
// Every column is a contiguous 1-d buffer: int64 for times and offsets, float64 for prices, sizes and
// the other values, uint8 for the side of a print (0 buy, 1 sell). `volume` may be None (no volume: 0).
//   books     (bid_offsets, bid_price, bid_size, ask_offsets, ask_price, ask_size): the levels of every
//             bar's book one after the other, best first; the levels of bar i's bids are
//             bid_offsets[i] .. bid_offsets[i + 1] (one offset per book and one more, from 0 to the
//             number of levels, never decreasing); asks likewise.
//   prints    (offsets, price, size, side, timestamp or None): the prints of every bar, the same way.
//   derivs    (funding_rate, mark_price, index_price, futures_price, open_interest, long_size,
//             short_size, taker_buy_volume, taker_sell_volume, long_liquidation, short_liquidation,
//             timestamp or None).
//   reference (time, open, high, low, close, volume or None).
// A column of the wrong type raises TypeError, one of the wrong length or with a value no run data
// can hold (a number that is not finite, a side that is neither 0 nor 1, offsets out of order)
// ValueError, both naming the column. A specification that does not read raises ValueError with
// the message the host module's constructor gives. A run the engine refuses answers its error
// response text, exactly as the run command answers it; otherwise the answer is a RunResult, whose
// report text is written on demand by the same writer as the run command's.
//
// The data are read and the run walks without the interpreter lock: the columns are held buffers,
// and nothing Python-owned is touched until the lock is back.
#define PY_SSIZE_T_CLEAN
#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030B0000
#endif
#include <Python.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "columns_run.hpp"
#include "impact/data/run_data.hpp"
#include "impact/run/driver.hpp"
#include "impact/run/report.hpp"
#include "impact/session.hpp"
#include "impact/spec/spec.hpp"
#include "impact/text.hpp"
#include "python_errors.hpp"

namespace tarvel_binding {

namespace {

enum class Item : std::uint8_t { Real, Integer, Byte };

const char* item_name(Item k) noexcept {
  switch (k) {
    case Item::Real: return "float64";
    case Item::Integer: return "int64";
    case Item::Byte: return "uint8";
  }
  return "";
}

// One column held for the length of a call: a released buffer on every path.
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() {
    if (held_) PyBuffer_Release(&view_);
  }

  // Takes the buffer of `obj`: 1-d, C-contiguous, items of `kind`. None leaves the column absent
  // when `optional`; TypeError naming `label` otherwise.
  bool take(PyObject* obj, const std::string& label, Item kind, bool optional = false) noexcept {
    label_ = label;
    if (obj == Py_None && optional) return true;
    if (obj == Py_None || PyObject_GetBuffer(obj, &view_, PyBUF_FORMAT | PyBUF_ND) < 0) {
      PyErr_Clear();
      return wrong_type(kind);
    }
    held_ = true;
    const char* format = view_.format != nullptr ? view_.format : "B";
    if (*format == '<' || *format == '=' || *format == '@') ++format;
    const std::string_view f(format);
    bool ok = false;
    switch (kind) {
      case Item::Real: ok = f == "d" && view_.itemsize == 8; break;
      case Item::Integer: ok = (f == "q" || f == "l") && view_.itemsize == 8; break;
      case Item::Byte: ok = (f == "B" || f == "b" || f == "?") && view_.itemsize == 1; break;
    }
    if (!ok || view_.ndim != 1) return wrong_type(kind);
    return true;
  }

  bool present() const noexcept { return held_; }
  std::size_t size() const noexcept { return held_ ? static_cast<std::size_t>(view_.shape[0]) : 0; }
  const std::string& label() const noexcept { return label_; }
  template <class T>
  std::span<const T> span() const noexcept {
    return held_ ? std::span<const T>(static_cast<const T*>(view_.buf), size()) : std::span<const T>();
  }

  // ValueError unless the column has `n` items (`other` names what gives the length).
  bool expect_size(std::size_t n, const std::string& other) const noexcept {
    if (!held_ || size() == n) return true;
    PyErr_Format(PyExc_ValueError, "column '%s' has %zu values, '%s' has %zu", label_.c_str(), size(), other.c_str(),
                 n);
    return false;
  }

  // ValueError at the first value that is not finite.
  bool finite() const noexcept {
    const std::span<const double> v = span<double>();
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!std::isfinite(v[i])) {
        PyErr_Format(PyExc_ValueError, "column '%s' row %zu: %s is not a finite number", label_.c_str(), i,
                     std::isnan(v[i]) ? "nan" : v[i] > 0 ? "inf" : "-inf");
        return false;
      }
    return true;
  }

 private:
  bool wrong_type(Item kind) noexcept {
    PyErr_Format(PyExc_TypeError, "column '%s' must be a contiguous 1-d %s buffer", label_.c_str(), item_name(kind));
    return false;
  }

  Py_buffer view_{};
  bool held_ = false;
  std::string label_;
};

// The items of a group argument (books, prints, derivs, reference): a tuple of exactly `names.size()`
// columns. Borrowed references.
template <std::size_t N>
bool group_items(PyObject* obj, const char* group, const std::array<const char*, N>& names,
                 std::array<PyObject*, N>& out) noexcept {
  if (!PyTuple_Check(obj) || PyTuple_Size(obj) != static_cast<Py_ssize_t>(N)) {
    std::string listed;
    for (const char* n : names) listed += listed.empty() ? n : std::string(", ") + n;
    PyErr_Format(PyExc_TypeError, "%s must be a tuple of %zu columns (%s)", group, N, listed.c_str());
    return false;
  }
  for (std::size_t k = 0; k < N; ++k) out[k] = PyTuple_GetItem(obj, static_cast<Py_ssize_t>(k));
  return true;
}

// Offsets of a flat column: one per bar and one more, from 0, never decreasing, ending at `count`
// (the number of `what`).
bool offsets_valid(const Buffer& offsets, std::size_t count, const char* what) noexcept {
  const std::span<const std::int64_t> o = offsets.span<std::int64_t>();
  const char* label = offsets.label().c_str();
  if (o.empty()) {
    PyErr_Format(PyExc_ValueError, "column '%s' is empty: it needs one offset per bar and one more", label);
    return false;
  }
  if (o[0] != 0) {
    PyErr_Format(PyExc_ValueError, "column '%s' row 0: the offsets start at %lld, not at 0", label,
                 static_cast<long long>(o[0]));
    return false;
  }
  for (std::size_t i = 1; i < o.size(); ++i)
    if (o[i] < o[i - 1]) {
      PyErr_Format(PyExc_ValueError, "column '%s' row %zu: offset %lld is below the one before (%lld)", label, i,
                   static_cast<long long>(o[i]), static_cast<long long>(o[i - 1]));
      return false;
    }
  if (static_cast<std::uint64_t>(o.back()) != count) {
    PyErr_Format(PyExc_ValueError, "column '%s' ends at %lld, but there are %zu %s", label,
                 static_cast<long long>(o.back()), count, what);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The columns of one run, checked, and the run data made of them.

struct CandleColumns {
  std::span<const std::int64_t> time;
  std::span<const double> open, high, low, close, volume;  // volume empty: none given
};

struct BookColumns {
  std::span<const std::int64_t> bid_offsets, ask_offsets;
  std::span<const double> bid_price, bid_size, ask_price, ask_size;
};

struct PrintColumns {
  std::span<const std::int64_t> offsets;
  std::span<const double> price, size;
  std::span<const std::uint8_t> side;
  std::span<const std::int64_t> timestamp;  // empty: none given
};

struct DerivColumns {
  std::array<std::span<const double>, 11> values;  // in the record's field order
  std::span<const std::int64_t> timestamp;         // empty: none given
};

// Breadth snapshots: not run data, taken only by indicators fed from columns.
struct CrossColumns {
  std::span<const std::int64_t> offsets;
  std::span<const double> change, volume;
  std::array<std::span<const std::uint8_t>, 4> flags;  // new_high, new_low, above_ma, bullish
};

struct Columns {
  double capital = 0;
  CandleColumns candles;
  std::optional<BookColumns> books;
  std::optional<PrintColumns> prints;
  std::optional<DerivColumns> derivs;
  std::optional<CandleColumns> reference;
};

std::vector<tarvel::Candle> candles_of(const CandleColumns& c) {
  std::vector<tarvel::Candle> out(c.time.size());
  const bool volume = !c.volume.empty();
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = {c.time[i], c.open[i], c.high[i], c.low[i], c.close[i], volume ? c.volume[i] : 0.0};
  return out;
}

// Appends the levels [from, to) of one side's columns.
void append_levels(std::vector<tarvel::Level>& out, std::span<const double> price, std::span<const double> size,
                   std::int64_t from, std::int64_t to) {
  for (auto j = static_cast<std::size_t>(from); j < static_cast<std::size_t>(to); ++j)
    out.push_back({price[j], size[j]});
}

// The run data of checked columns. The one place that knows how RunData holds books and prints: flat,
// as the columns are, with the levels and the prints of every bar in one array each.
impact::RunData to_run_data(const Columns& c) {
  impact::RunData d;
  d.capital = c.capital;
  d.candles = candles_of(c.candles);
  if (c.books) {
    const BookColumns& b = *c.books;
    const std::size_t bars = b.bid_offsets.size() - 1;
    impact::Ragged<tarvel::Level>& sides = d.books.emplace().sides();
    sides.reserve(2 * bars, b.bid_price.size() + b.ask_price.size());
    for (std::size_t i = 0; i < bars; ++i) {
      append_levels(sides.items(), b.bid_price, b.bid_size, b.bid_offsets[i], b.bid_offsets[i + 1]);
      sides.close();
      append_levels(sides.items(), b.ask_price, b.ask_size, b.ask_offsets[i], b.ask_offsets[i + 1]);
      sides.close();
    }
  }
  if (c.prints) {
    const PrintColumns& p = *c.prints;
    const std::size_t bars = p.offsets.size() - 1;
    impact::Ragged<tarvel::TradePrint>& lists = d.trades.emplace().lists();
    lists.reserve(bars, p.price.size());
    for (std::size_t i = 0; i < bars; ++i) {
      for (auto j = static_cast<std::size_t>(p.offsets[i]); j < static_cast<std::size_t>(p.offsets[i + 1]); ++j)
        lists.items().push_back({p.price[j], p.size[j], p.side[j] != 0 ? tarvel::TradeSide::Sell : tarvel::TradeSide::Buy,
                                 p.timestamp.empty() ? 0 : p.timestamp[j]});
      lists.close();
    }
  }
  if (c.derivs) {
    const DerivColumns& v = *c.derivs;
    auto& derivs = d.derivs.emplace(v.values[0].size());
    for (std::size_t i = 0; i < derivs.size(); ++i) {
      const auto& x = v.values;
      derivs[i] = {x[0][i], x[1][i], x[2][i], x[3][i],  x[4][i],  x[5][i],
                   x[6][i], x[7][i], x[8][i], x[9][i], x[10][i], v.timestamp.empty() ? 0 : v.timestamp[i]};
    }
  }
  if (c.reference) d.reference = candles_of(*c.reference);
  return d;
}

// The buffers behind the columns, held for the call.
struct Held {
  std::array<Buffer, 6> candles;
  std::array<Buffer, 6> books;
  std::array<Buffer, 5> prints;
  std::array<Buffer, 12> derivs;
  std::array<Buffer, 6> reference;
  std::array<Buffer, 7> cross;
};

constexpr std::array<const char*, 6> kCandleNames{"time", "open", "high", "low", "close", "volume"};
constexpr std::array<const char*, 6> kBookNames{"bid_offsets", "bid_price", "bid_size",
                                                "ask_offsets", "ask_price", "ask_size"};
constexpr std::array<const char*, 5> kPrintNames{"offsets", "price", "size", "side", "timestamp"};
constexpr std::array<const char*, 7> kCrossNames{"offsets",  "change",   "volume", "new_high",
                                                 "new_low", "above_ma", "bullish"};
constexpr std::array<const char*, 12> kDerivNames{
    "funding_rate",      "mark_price",       "index_price",      "futures_price",
    "open_interest",     "long_size",        "short_size",       "taker_buy_volume",
    "taker_sell_volume", "long_liquidation", "short_liquidation", "timestamp"};

// Candle-shaped columns (the candles, or the reference series under `prefix`). Unless `any_prices`,
// every price and volume must be finite, as run data's are.
bool take_candles(const std::array<PyObject*, 6>& objs, const std::string& prefix, std::array<Buffer, 6>& held,
                  CandleColumns& out, bool any_prices = false) noexcept {
  if (!held[0].take(objs[0], prefix + "time", Item::Integer)) return false;
  const std::size_t n = held[0].size();
  for (std::size_t k = 1; k < 6; ++k) {
    Buffer& b = held[k];
    if (!b.take(objs[k], prefix + kCandleNames[k], Item::Real, k == 5) || !b.expect_size(n, held[0].label()) ||
        (!any_prices && !b.finite()))
      return false;
  }
  out = {held[0].span<std::int64_t>(), held[1].span<double>(), held[2].span<double>(),
         held[3].span<double>(),       held[4].span<double>(), held[5].span<double>()};
  return true;
}

bool take_books(PyObject* obj, std::array<Buffer, 6>& held, BookColumns& out) noexcept {
  std::array<PyObject*, 6> objs{};
  if (!group_items(obj, "books", kBookNames, objs)) return false;
  for (std::size_t k = 0; k < 6; ++k)
    if (!held[k].take(objs[k], std::string("books.") + kBookNames[k], k % 3 == 0 ? Item::Integer : Item::Real))
      return false;
  for (std::size_t side = 0; side < 6; side += 3) {
    const Buffer &offsets = held[side], &price = held[side + 1], &size = held[side + 2];
    if (!size.expect_size(price.size(), price.label()) || !price.finite() || !size.finite() ||
        !offsets_valid(offsets, price.size(), "levels"))
      return false;
  }
  if (!held[3].expect_size(held[0].size(), held[0].label())) return false;
  out = {held[0].span<std::int64_t>(), held[3].span<std::int64_t>(), held[1].span<double>(),
         held[2].span<double>(),       held[4].span<double>(),       held[5].span<double>()};
  return true;
}

bool take_prints(PyObject* obj, std::array<Buffer, 5>& held, PrintColumns& out) noexcept {
  std::array<PyObject*, 5> objs{};
  if (!group_items(obj, "prints", kPrintNames, objs)) return false;
  constexpr std::array<Item, 5> kinds{Item::Integer, Item::Real, Item::Real, Item::Byte, Item::Integer};
  for (std::size_t k = 0; k < 5; ++k)
    if (!held[k].take(objs[k], std::string("prints.") + kPrintNames[k], kinds[k], k == 4)) return false;
  const std::size_t count = held[1].size();
  for (std::size_t k = 2; k < 5; ++k)
    if (!held[k].expect_size(count, held[1].label())) return false;
  if (!held[1].finite() || !held[2].finite() || !offsets_valid(held[0], count, "prints")) return false;
  const std::span<const std::uint8_t> side = held[3].span<std::uint8_t>();
  for (std::size_t i = 0; i < side.size(); ++i)
    if (side[i] > 1) {
      PyErr_Format(PyExc_ValueError, "column 'prints.side' row %zu: %u is no side (0 buy, 1 sell)", i,
                   static_cast<unsigned>(side[i]));
      return false;
    }
  out = {held[0].span<std::int64_t>(), held[1].span<double>(), held[2].span<double>(), side,
         held[4].span<std::int64_t>()};
  return true;
}

bool take_derivs(PyObject* obj, std::array<Buffer, 12>& held, DerivColumns& out) noexcept {
  std::array<PyObject*, 12> objs{};
  if (!group_items(obj, "derivs", kDerivNames, objs)) return false;
  for (std::size_t k = 0; k < 12; ++k) {
    const bool time = k == 11;
    if (!held[k].take(objs[k], std::string("derivs.") + kDerivNames[k], time ? Item::Integer : Item::Real, time) ||
        !held[k].expect_size(held[0].size(), held[0].label()) || (!time && !held[k].finite()))
      return false;
    if (!time) out.values[k] = held[k].span<double>();
  }
  out.timestamp = held[11].span<std::int64_t>();
  return true;
}

bool take_cross(PyObject* obj, std::array<Buffer, 7>& held, CrossColumns& out) noexcept {
  std::array<PyObject*, 7> objs{};
  if (!group_items(obj, "cross_section", kCrossNames, objs)) return false;
  for (std::size_t k = 0; k < 7; ++k) {
    const Item kind = k == 0 ? Item::Integer : k < 3 ? Item::Real : Item::Byte;
    if (!held[k].take(objs[k], std::string("cross_section.") + kCrossNames[k], kind)) return false;
    if (k > 1 && !held[k].expect_size(held[1].size(), held[1].label())) return false;
  }
  if (!offsets_valid(held[0], held[1].size(), "members")) return false;
  out.offsets = held[0].span<std::int64_t>();
  out.change = held[1].span<double>();
  out.volume = held[2].span<double>();
  for (std::size_t k = 0; k < 4; ++k) out.flags[k] = held[3 + k].span<std::uint8_t>();
  return true;
}

bool take_columns(PyObject* const* candle_objs, PyObject* books, PyObject* prints, PyObject* derivs,
                  PyObject* reference, Held& held, Columns& out, bool any_prices = false) noexcept {
  std::array<PyObject*, 6> objs{};
  for (std::size_t k = 0; k < 6; ++k) objs[k] = candle_objs[k];
  if (!take_candles(objs, "", held.candles, out.candles, any_prices)) return false;
  if (books != Py_None && !take_books(books, held.books, out.books.emplace())) return false;
  if (prints != Py_None && !take_prints(prints, held.prints, out.prints.emplace())) return false;
  if (derivs != Py_None && !take_derivs(derivs, held.derivs, out.derivs.emplace())) return false;
  if (reference != Py_None) {
    std::array<PyObject*, 6> ref{};
    if (!group_items(reference, "reference", kCandleNames, ref) ||
        !take_candles(ref, "reference.", held.reference, out.reference.emplace(), any_prices))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// RunResult: what a run gives, kept as the engine wrote it; its columns are made once, on first use.

struct Outcome {
  impact::RunResult result;
  impact::Metrics metrics;
};

enum Cached : std::size_t { kMetrics, kEquityTime, kEquity, kDrawdown, kTrades, kFills, kCachedCount };

struct PyRunResult {
  PyObject ob_base;
  Outcome* outcome;
  PyObject* cache[kCachedCount];
};

PyRunResult& result_of(PyObject* self) noexcept { return *reinterpret_cast<PyRunResult*>(self); }

// A bytearray of n items of T, value(i) each: numpy reads it without a copy.
template <class T, class F>
PyObject* column(std::size_t n, F&& value) noexcept {
  if (n > static_cast<std::size_t>(PY_SSIZE_T_MAX) / sizeof(T)) return PyErr_NoMemory();
  PyObject* bytes = PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(n * sizeof(T)));
  if (bytes == nullptr) return nullptr;
  T* out = reinterpret_cast<T*>(PyByteArray_AsString(bytes));
  for (std::size_t i = 0; i < n; ++i) out[i] = value(i);
  return bytes;
}

// Puts `value` (a new reference, or nullptr after a failure) into `dict` under `key`.
bool put(PyObject* dict, const char* key, PyObject* value) noexcept {
  if (value == nullptr) return false;
  const int status = PyDict_SetItemString(dict, key, value);
  Py_DECREF(value);
  return status == 0;
}

PyObject* make_metrics(const impact::Metrics& m) noexcept {
  PyObject* d = PyDict_New();
  if (d == nullptr) return nullptr;
  const std::pair<const char*, double> reals[] = {
      {"pnl", m.pnl},       {"return_pct", m.return_pct},     {"sharpe", m.sharpe},
      {"sortino", m.sortino}, {"calmar", m.calmar},           {"max_drawdown", m.max_drawdown},
      {"win_rate", m.win_rate}, {"profit_factor", m.profit_factor}};
  for (const auto& [key, value] : reals)
    if (!put(d, key, PyFloat_FromDouble(value))) {
      Py_DECREF(d);
      return nullptr;
    }
  if (!put(d, "num_trades", PyLong_FromUnsignedLongLong(m.num_trades))) {
    Py_DECREF(d);
    return nullptr;
  }
  return d;
}

// Fall below the running peak in percent: 0 at a peak, and where the peak is not above 0; a value
// that is not finite has none (NaN) and leaves the peak as it was.
PyObject* make_drawdown(const std::vector<double>& equity) noexcept {
  double peak = -HUGE_VAL;
  return column<double>(equity.size(), [&](std::size_t i) {
    const double v = equity[i];
    if (!std::isfinite(v)) return std::nan("");
    peak = std::fmax(peak, v);
    return peak > 0 ? (peak - v) / peak * 100 : 0.0;
  });
}

PyObject* make_trades(const std::vector<impact::ClosedTrade>& t) noexcept {
  PyObject* d = PyDict_New();
  if (d == nullptr) return nullptr;
  const std::size_t n = t.size();
  using T = impact::ClosedTrade;
  const auto real = [&](double T::*field) { return column<double>(n, [&](std::size_t i) { return t[i].*field; }); };
  const auto integer = [&](std::int64_t T::*field) {
    return column<std::int64_t>(n, [&](std::size_t i) { return t[i].*field; });
  };
  bool ok = put(d, "entry_time", integer(&T::entry_time)) && put(d, "exit_time", integer(&T::exit_time)) &&
            put(d, "entry_price", real(&T::entry_price)) && put(d, "exit_price", real(&T::exit_price)) &&
            put(d, "qty", real(&T::qty)) && put(d, "pnl", real(&T::pnl)) &&
            put(d, "return_pct", real(&T::return_pct));
  PyObject* reasons = ok ? PyTuple_New(static_cast<Py_ssize_t>(n)) : nullptr;
  for (std::size_t i = 0; reasons != nullptr && i < n; ++i) {
    PyObject* s = PyUnicode_FromStringAndSize(t[i].reason.data(), static_cast<Py_ssize_t>(t[i].reason.size()));
    if (s == nullptr || PyTuple_SetItem(reasons, static_cast<Py_ssize_t>(i), s) < 0) {
      Py_CLEAR(reasons);
    }
  }
  if (!put(d, "reason", reasons)) {
    Py_DECREF(d);
    return nullptr;
  }
  return d;
}

PyObject* make_fills(const std::vector<impact::FillRecord>& f) noexcept {
  PyObject* d = PyDict_New();
  if (d == nullptr) return nullptr;
  const std::size_t n = f.size();
  using F = impact::FillRecord;
  const auto real = [&](double F::*field) { return column<double>(n, [&](std::size_t i) { return f[i].*field; }); };
  const auto flag = [&](bool F::*field) {
    return column<std::uint8_t>(n, [&](std::size_t i) { return static_cast<std::uint8_t>(f[i].*field); });
  };
  const bool ok =
      put(d, "bar", column<std::int64_t>(n, [&](std::size_t i) { return static_cast<std::int64_t>(f[i].bar); })) &&
      put(d, "book_bar", column<std::int64_t>(n, [&](std::size_t i) { return f[i].book_bar; })) &&
      put(d, "time", column<std::int64_t>(n, [&](std::size_t i) { return f[i].time; })) &&
      put(d, "sell", flag(&F::sell)) && put(d, "exit", flag(&F::exit)) && put(d, "qty", real(&F::qty)) &&
      put(d, "price", real(&F::price)) && put(d, "benchmark", real(&F::benchmark)) &&
      put(d, "slippage_bps", real(&F::slippage_bps)) && put(d, "depth", real(&F::depth));
  if (!ok) {
    Py_DECREF(d);
    return nullptr;
  }
  return d;
}

PyObject* make_cached(const Outcome& o, std::size_t which) noexcept {
  const auto& equity = o.result.equity;
  switch (which) {
    case kMetrics: return make_metrics(o.metrics);
    case kEquityTime:
      return column<std::int64_t>(equity.size(), [&](std::size_t i) { return o.result.times[i]; });
    case kEquity: return column<double>(equity.size(), [&](std::size_t i) { return equity[i]; });
    case kDrawdown: return make_drawdown(equity);
    case kTrades: return make_trades(o.result.trades);
    case kFills: return make_fills(o.result.fills);
    default: break;
  }
  PyErr_SetString(PyExc_SystemError, "unknown RunResult column");
  return nullptr;
}

PyObject* result_cached(PyObject* self, void* closure) noexcept {
  PyRunResult& r = result_of(self);
  const auto which = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(closure));
  if (r.cache[which] == nullptr) r.cache[which] = make_cached(*r.outcome, which);
  Py_XINCREF(r.cache[which]);
  return r.cache[which];
}

PyObject* text_of(std::string_view s) noexcept {
  return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
}

PyObject* result_symbol(PyObject* self, void*) noexcept { return text_of(result_of(self).outcome->result.symbol); }
PyObject* result_timeframe(PyObject* self, void*) noexcept {
  return text_of(result_of(self).outcome->result.timeframe);
}
PyObject* result_bars(PyObject* self, void*) noexcept {
  return PyLong_FromSize_t(result_of(self).outcome->result.equity.size());
}

PyObject* result_values(PyObject* self, void*) noexcept {
  const impact::RunResult& r = result_of(self).outcome->result;
  return Py_BuildValue("{s:d,s:d,s:d,s:d,s:K}", "fees_paid", r.fees_paid, "initial_capital", r.initial_capital,
                       "avg_slippage_bps", r.avg_slippage_bps, "liquidity_consumed", r.liquidity_consumed,
                       "orders_partially_filled", static_cast<unsigned long long>(r.orders_partially_filled));
}

PyObject* result_report_text(PyObject* self, PyObject*) noexcept {
  const Outcome& o = *result_of(self).outcome;
  std::string text;
  bool out_of_memory = false;
  Py_BEGIN_ALLOW_THREADS;
  try {
    text = impact::write_report(o.result, o.metrics);
  } catch (...) {
    out_of_memory = true;  // the writer only allocates
  }
  Py_END_ALLOW_THREADS;
  if (out_of_memory) return PyErr_NoMemory();
  return text_of(text);
}

void result_dealloc(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  PyRunResult& r = result_of(self);
  for (PyObject*& c : r.cache) Py_CLEAR(c);
  delete r.outcome;
  r.outcome = nullptr;
  auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  (free_object != nullptr ? free_object : PyObject_Free)(self);
  Py_DECREF(type);
}

PyMethodDef result_methods[] = {
    {"report_text", result_report_text, METH_NOARGS,
     "report_text($self, /)\n--\n\nThe report text, exactly as the run command answers it."},
    {nullptr, nullptr, 0, nullptr},
};

void* slot(Cached c) noexcept { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(c)); }

PyGetSetDef result_getset[] = {
    {"symbol", result_symbol, nullptr, "The strategy's symbol.", nullptr},
    {"timeframe", result_timeframe, nullptr, "The strategy's timeframe as written.", nullptr},
    {"bars", result_bars, nullptr, "The number of bars (equity points).", nullptr},
    {"values", result_values, nullptr,
     "fees_paid, initial_capital, avg_slippage_bps, liquidity_consumed, orders_partially_filled.", nullptr},
    {"metrics", result_cached, nullptr, "The nine metrics in report order.", slot(kMetrics)},
    {"equity_time", result_cached, nullptr, "Times of the equity points (int64 bytes).", slot(kEquityTime)},
    {"equity", result_cached, nullptr, "Equity at each bar's close (float64 bytes).", slot(kEquity)},
    {"drawdown", result_cached, nullptr, "Percent below the running peak (float64 bytes).", slot(kDrawdown)},
    {"trades", result_cached, nullptr, "Closed trades: columns of bytes, and reason as a tuple of str.",
     slot(kTrades)},
    {"fills", result_cached, nullptr,
     "Fills of the impact model: bar, book_bar, time (int64), sell, exit (uint8), qty, price, benchmark, "
     "slippage_bps, depth (float64).",
     slot(kFills)},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char kResultDoc[] =
    "The outcome of a run over columns: metrics, equity, drawdown, trades and fills as bytes numpy reads "
    "without a copy, and the report text on demand.";

PyType_Slot result_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(result_dealloc)},
    {Py_tp_methods, result_methods},
    {Py_tp_getset, result_getset},
    {Py_tp_doc, const_cast<char*>(kResultDoc)},
    {0, nullptr},
};

PyType_Spec result_spec = {
    "tarvel_impact._columns.RunResult",
    static_cast<int>(sizeof(PyRunResult)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    result_slots,
};

PyObject* new_result(PyObject* module, Outcome&& outcome) {
  PyObject* type = PyObject_GetAttrString(module, "RunResult");
  if (type == nullptr) return nullptr;
  auto* t = reinterpret_cast<PyTypeObject*>(type);
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(t, Py_tp_alloc));
  PyObject* self = (alloc != nullptr ? alloc : PyType_GenericAlloc)(t, 0);
  Py_DECREF(type);
  if (self == nullptr) return nullptr;
  PyRunResult& r = result_of(self);
  for (PyObject*& c : r.cache) c = nullptr;
  r.outcome = nullptr;
  try {
    r.outcome = new Outcome(std::move(outcome));
  } catch (...) {
    Py_DECREF(self);
    return PyErr_NoMemory();
  }
  return self;
}

}  // namespace

struct MarketColumns::State {
  Held held;
  Columns columns;
  std::optional<CrossColumns> cross;
};

MarketColumns::MarketColumns() : state_(std::make_unique<State>()) {}
MarketColumns::~MarketColumns() = default;

bool MarketColumns::take(PyObject* const* candles, PyObject* books, PyObject* prints, PyObject* derivs,
                         PyObject* reference, PyObject* cross, bool any_prices) noexcept {
  Columns& out = state_->columns;
  if (!take_columns(candles, books, prints, derivs, reference, state_->held, out, any_prices)) return false;
  if (cross != Py_None && !take_cross(cross, state_->held.cross, state_->cross.emplace())) return false;
  // Every series has one entry per candle (a run reports this itself, as the engine words it).
  const std::size_t n = out.candles.time.size();
  const auto same = [&](std::size_t count, const char* what) {
    if (count == n) return true;
    PyErr_Format(PyExc_ValueError, "%s: %zu bars, the candles %zu", what, count, n);
    return false;
  };
  return (!out.books || same(out.books->bid_offsets.size() - 1, "books")) &&
         (!out.prints || same(out.prints->offsets.size() - 1, "prints")) &&
         (!out.derivs || same(out.derivs->values[0].size(), "derivs")) &&
         (!out.reference || same(out.reference->time.size(), "reference")) &&
         (!state_->cross || same(state_->cross->offsets.size() - 1, "cross_section"));
}

std::size_t MarketColumns::bars() const noexcept { return state_->columns.candles.time.size(); }

impact::RunData MarketColumns::run_data() const { return to_run_data(state_->columns); }

std::optional<std::vector<tarvel::CrossSection>> MarketColumns::cross_sections() const {
  if (!state_->cross) return std::nullopt;
  const CrossColumns& c = *state_->cross;
  std::vector<tarvel::CrossSection> out(c.offsets.size() - 1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto from = static_cast<std::size_t>(c.offsets[i]);
    auto& members = out[i].members;
    members.resize(static_cast<std::size_t>(c.offsets[i + 1]) - from);
    for (std::size_t k = 0; k < members.size(); ++k) {
      const std::size_t j = from + k;
      members[k] = {c.change[j],       c.volume[j],          c.flags[0][j] != 0, c.flags[1][j] != 0,
                    c.flags[2][j] != 0, c.flags[3][j] != 0};
    }
  }
  return out;
}

// Before a long run builds its records: the heap blocks the caller's checks and conversions freed
// (temporaries of the size of a column, below the allocator's mapping threshold) stay resident until
// given back, and the records are then allocated beside them. Returning them keeps the run's peak to
// what the run itself holds. Shorter runs skip it: giving the pages back and faulting them in again for
// the records costs about as much as a 100,000-bar crossover itself (7 ms), for a few MiB.
void give_back_free_heap(std::size_t bars) noexcept {
#if defined(__GLIBC__)
  constexpr std::size_t kLongRun = 500000;
  if (bars >= kLongRun) malloc_trim(0);
#else
  (void)bars;
#endif
}

PyObject* columns_run(PyObject* module, PyObject* args, PyObject* kwargs) noexcept {
  static char kSpec[] = "spec", kCapital[] = "capital", kTime[] = "time", kOpen[] = "open", kHigh[] = "high",
              kLow[] = "low", kClose[] = "close", kVolume[] = "volume", kBooks[] = "books", kPrints[] = "prints",
              kDerivs[] = "derivs", kReference[] = "reference";
  static char* kKeywords[] = {kSpec,   kCapital, kTime,  kOpen,   kHigh,   kLow,       kClose,
                              kVolume, kBooks,   kPrints, kDerivs, kReference, nullptr};
  PyObject* spec_obj = nullptr;
  double capital = 0;
  PyObject* candles[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, Py_None};
  PyObject *books = Py_None, *prints = Py_None, *derivs = Py_None, *reference = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "UdOOOOO|OOOOO:run", kKeywords, &spec_obj, &capital, &candles[0],
                                   &candles[1], &candles[2], &candles[3], &candles[4], &candles[5], &books, &prints,
                                   &derivs, &reference))
    return nullptr;
  Py_ssize_t spec_size = 0;
  const char* spec_data = PyUnicode_AsUTF8AndSize(spec_obj, &spec_size);
  if (spec_data == nullptr) return nullptr;
  const std::string_view spec_text(spec_data, static_cast<std::size_t>(spec_size));
  if (!std::isfinite(capital)) {
    PyErr_SetString(PyExc_ValueError, "capital must be a finite number");
    return nullptr;
  }
  try {
    Held held;
    Columns columns;
    columns.capital = capital;
    if (!take_columns(candles, books, prints, derivs, reference, held, columns)) return nullptr;

    // The specification, read as the host module's constructor reads it: an empty one is no
    // specification, which the run refuses.
    std::optional<impact::ImpactSpec> spec;
    const std::string_view trimmed = impact::trim_unicode(spec_text);
    if (!trimmed.empty() && trimmed != "{}") {
      auto read = impact::read_spec_text(spec_text);
      if (!read) {
        set_error(PyExc_ValueError, impact::RunError{impact::RunError::Kind::Parse, read.error().message}.message());
        return nullptr;
      }
      spec.emplace(std::move(*read));
    }

    std::optional<Outcome> outcome;
    std::string refusal;
    enum class Failure : std::uint8_t { None, Memory, Other } failure = Failure::None;
    Py_BEGIN_ALLOW_THREADS;
    try {
      if (!spec) {
        refusal = impact::error_response({impact::RunError::Kind::BadSpec, "no spec set"});
      } else {
        give_back_free_heap(columns.candles.time.size());
        const impact::RunData data = to_run_data(columns);
        auto result = impact::run_backtest(*spec, data);
        if (!result) {
          refusal = impact::error_response(result.error());
        } else {
          const impact::Metrics metrics = impact::compute_metrics(result->equity, result->trades, data.capital);
          outcome.emplace(Outcome{std::move(*result), metrics});
        }
      }
    } catch (const std::bad_alloc&) {
      failure = Failure::Memory;
    } catch (const std::length_error&) {
      failure = Failure::Memory;
    } catch (...) {
      failure = Failure::Other;
    }
    Py_END_ALLOW_THREADS;
    if (failure == Failure::Memory) return PyErr_NoMemory();
    if (failure == Failure::Other) {
      PyErr_SetString(PyExc_RuntimeError, "internal error");
      return nullptr;
    }
    if (!outcome) return text_of(refusal);
    return new_result(module, std::move(*outcome));
  } catch (...) {
    return raise_from_current_exception();
  }
}

int add_run_result_type(PyObject* module) noexcept {
  PyObject* type = PyType_FromModuleAndSpec(module, &result_spec, nullptr);
  if (type == nullptr) return -1;
  const int status = PyModule_AddObjectRef(module, "RunResult", type);
  Py_DECREF(type);
  return status;
}

}  // namespace tarvel_binding
