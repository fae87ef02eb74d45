// Stream.feed of `tarvel_impact._columns`: one indicator of any feed over bars given as columns.
//
// The columns become run data through the same reader as run() (MarketColumns), and every bar reaches
// the indicator through the contexts a run builds for its indicators (impact::BlockContexts): books
// and derivatives records that fail their checks are absent for their bar, prints that fail are
// dropped one by one, the reference close is the reference series' close. Breadth snapshots, which a
// run never has, are handed over as given. The columns are read with the interpreter lock; the bars
// run without it.
#define PY_SSIZE_T_CLEAN
#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030B0000
#endif
#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "columns_feeds.hpp"
#include "columns_run.hpp"
#include "impact/run/indicator_set.hpp"
#include "python_errors.hpp"

namespace tarvel_binding {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A new bytearray of n float64 and its storage.
PyObject* new_values(Py_ssize_t n, double*& data) noexcept {
  if (n > PY_SSIZE_T_MAX / 8) return PyErr_NoMemory();
  PyObject* bytes = PyByteArray_FromStringAndSize(nullptr, n * 8);
  if (bytes == nullptr) return nullptr;
  data = reinterpret_cast<double*>(PyByteArray_AsString(bytes));
  return bytes;
}

// Bars whose contexts are built at a time, as in a run.
constexpr std::size_t kBlockBars = impact::IndicatorSet::kBlockBars;

// The bars of `data` (and the breadth snapshots) through the indicator, values and outputs written
// per bar; `last` keeps the named values of the last bar that gave a value. Allocates nothing:
// `contexts` is reserved for the blocks of `data`.
void feed_bars(FedIndicator& t, const impact::RunData& data, const std::vector<tarvel::CrossSection>* cross,
               impact::BlockContexts& contexts, double* values, double* const* outputs,
               std::size_t output_count) noexcept {
  const impact::BlockContexts::Needs needs = impact::BlockContexts::Needs::of(t.feed);
  const std::size_t n = data.candles.size();
  for (std::size_t from = 0; from < n; from += kBlockBars) {
    const std::size_t count = std::min(kBlockBars, n - from);
    const std::span<const tarvel::BarContext> block = contexts.build(data, from, count, needs);
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t i = from + j;
      const tarvel::BarContext& run = block[j];
      const tarvel::BarContext ctx{run.reference_close, run.derivatives, run.candle, run.trades, run.book,
                                   cross != nullptr ? &(*cross)[i] : nullptr};
      const std::optional<double> v = t.indicator.update(ctx);
      values[i] = v ? *v : kNaN;
      if (!v) {
        for (std::size_t k = 0; k < output_count; ++k) outputs[k][i] = kNaN;
        continue;
      }
      t.has_value = true;
      const std::span<const tarvel::Output> named = t.indicator.outputs();
      for (std::size_t k = 0; k < t.last.size(); ++k) t.last[k] = k < named.size() ? named[k] : tarvel::Output{};
      for (std::size_t k = 0; k < output_count; ++k) outputs[k][i] = t.last[k].value;
    }
  }
}

}  // namespace

ResultColumns::~ResultColumns() {
  Py_XDECREF(values_);
  Py_XDECREF(outputs_);
}

bool ResultColumns::make(Py_ssize_t n, std::span<const std::string_view> output_names) {
  outputs_data_.assign(output_names.size(), nullptr);
  values_ = new_values(n, values_data_);
  if (values_ == nullptr) return false;
  outputs_ = PyTuple_New(static_cast<Py_ssize_t>(output_names.size()));
  if (outputs_ == nullptr) return false;
  for (std::size_t k = 0; k < output_names.size(); ++k) {
    PyObject* column = new_values(n, outputs_data_[k]);
    const std::string_view name = output_names[k];
    PyObject* label =
        column == nullptr ? nullptr : PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
    PyObject* pair = label == nullptr ? nullptr : PyTuple_Pack(2, label, column);
    Py_XDECREF(label);
    Py_XDECREF(column);
    if (pair == nullptr || PyTuple_SetItem(outputs_, static_cast<Py_ssize_t>(k), pair) < 0) return false;
  }
  return true;
}

PyObject* ResultColumns::release() noexcept {
  PyObject* result = PyTuple_Pack(2, values_, outputs_);
  Py_CLEAR(values_);
  Py_CLEAR(outputs_);
  return result;
}

PyObject* feed_columns(FedIndicator target, PyObject* args, PyObject* kwargs) noexcept {
  static char kTime[] = "time", kOpen[] = "open", kHigh[] = "high", kLow[] = "low", kClose[] = "close",
              kVolume[] = "volume", kBooks[] = "books", kPrints[] = "prints", kDerivs[] = "derivs",
              kReference[] = "reference", kCross[] = "cross_section";
  static char* kKeywords[] = {kTime,   kOpen,   kHigh,      kLow,   kClose, kVolume, kBooks,
                              kPrints, kDerivs, kReference, kCross, nullptr};
  PyObject* candles[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, Py_None};
  PyObject *books = Py_None, *prints = Py_None, *derivs = Py_None, *reference = Py_None, *cross = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOOOO|OOOOOO:feed", kKeywords, &candles[0], &candles[1],
                                   &candles[2], &candles[3], &candles[4], &candles[5], &books, &prints, &derivs,
                                   &reference, &cross))
    return nullptr;
  try {
    MarketColumns columns;
    if (!columns.take(candles, books, prints, derivs, reference, cross, true)) return nullptr;
    const impact::RunData data = columns.run_data();
    const std::optional<std::vector<tarvel::CrossSection>> sections = columns.cross_sections();
    impact::BlockContexts contexts;
    contexts.reserve(data, impact::BlockContexts::Needs::of(target.feed), kBlockBars);
    ResultColumns result;
    if (!result.make(static_cast<Py_ssize_t>(columns.bars()), target.output_names)) return nullptr;
    Py_BEGIN_ALLOW_THREADS;
    feed_bars(target, data, sections ? &*sections : nullptr, contexts, result.values(), result.outputs(),
              result.output_count());
    Py_END_ALLOW_THREADS;
    return result.release();
  } catch (...) {
    return raise_from_current_exception();
  }
}

}  // namespace tarvel_binding
