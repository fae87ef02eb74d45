// The column module `tarvel_impact._columns`: indicators of tarvel-core run over columns of bars that
// arrive through the buffer protocol, and single indicators updated bar by bar from Python.
//
//   compute(name, params, n, time, open, high, low, close, volume, reference, out=None) -> (values, outputs)
//     Runs one indicator over n bars, a block of bars at a time. Each column is None or a contiguous
//     1-d buffer of n items: int64 for time, float64 for the others. A missing time reads as 0, a
//     missing price or volume as NaN, a missing reference as no reference close. The values and every
//     named output come back as bytearrays of n float64 (NaN on the bars without a value), which numpy
//     reads without a copy; `outputs` is a tuple of (name, bytearray) in the type's output order.
//     With `out`, a writable contiguous float64 buffer of n * max(1, outputs) items that the caller
//     allocated (numpy places large arrays on huge pages, so the first touch of the result costs a few
//     faults instead of one per 4 KiB), the results go there instead and compute returns None: the
//     values of a single-output type, or the named outputs one after another (output k at k * n); a
//     multi-output type's primary value, its first output, is then not stored twice.
//
//   Stream(name, params): one indicator; update(time, open, high, low, close, volume, reference=None)
//     returns the bar's value or None; outputs() the named values of the last update that gave one.
//
// Written against the stable C API of 3.11 with multi-phase initialisation and no global state: the
// Stream type is made for each module object. Every entry point is noexcept and turns C++ exceptions into
// Python ones (std::bad_alloc into MemoryError). The bar loop of compute runs without the interpreter
// lock: it only reads the held buffers and writes the new ones.
#define PY_SSIZE_T_CLEAN
#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030B0000
#endif
#include <Python.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "columns_feeds.hpp"
#include "columns_run.hpp"
#include "python_errors.hpp"
#include "tarvel/registry.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using tarvel_binding::raise_from_current_exception;
using tarvel_binding::ResultColumns;
using tarvel_binding::set_error;

// The type name argument as UTF-8; TypeError when it is not a str.
bool name_argument(PyObject* arg, std::string_view& out) noexcept {
  if (!PyUnicode_Check(arg)) {
    PyErr_SetString(PyExc_TypeError, "the indicator type name must be a str");
    return false;
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(arg, &size);
  if (data == nullptr) return false;
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

// The parameters: any sequence of real numbers.
bool params_argument(PyObject* arg, std::vector<double>& out) {
  PyObject* seq = PySequence_Fast(arg, "the parameters must be a sequence of numbers");
  if (seq == nullptr) return false;
  const Py_ssize_t n = PySequence_Size(seq);
  bool ok = n >= 0;
  try {
    for (Py_ssize_t i = 0; ok && i < n; ++i) {
      PyObject* item = PySequence_GetItem(seq, i);
      const double v = item == nullptr ? -1.0 : PyFloat_AsDouble(item);
      Py_XDECREF(item);
      ok = !(v == -1.0 && PyErr_Occurred());
      if (ok) out.push_back(v);
    }
  } catch (...) {
    Py_DECREF(seq);
    throw;
  }
  Py_DECREF(seq);
  return ok;
}

// Builds the indicator; ValueError with the registry's message when it cannot be built.
std::unique_ptr<tarvel::Indicator> build(std::string_view name, const std::vector<double>& params) {
  tarvel::Created made = tarvel::create_indicator(name, params);
  if (!made) {
    set_error(PyExc_ValueError, made.error().display());
    return nullptr;
  }
  return std::move(*made);
}

// One column held for the length of a call: a released buffer on every path.
class Column {
 public:
  Column() = default;
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  ~Column() {
    if (held_) PyBuffer_Release(&view_);
  }

  // Takes the buffer of `obj` (None leaves the column absent). The buffer must be 1-d, C-contiguous,
  // of `n` items of 8 bytes in the format family of `integer` ("q"/"l" or "d").
  bool take(PyObject* obj, const char* label, bool integer, Py_ssize_t n) noexcept {
    if (obj == Py_None) return true;
    if (PyObject_GetBuffer(obj, &view_, PyBUF_FORMAT | PyBUF_ND) < 0) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "column '%s' must be a contiguous 1-d %s buffer", label,
                   integer ? "int64" : "float64");
      return false;
    }
    held_ = true;
    const char* format = view_.format != nullptr ? view_.format : "B";
    if (*format == '<' || *format == '=' || *format == '@') ++format;
    const bool format_ok = integer ? (std::strcmp(format, "q") == 0 || std::strcmp(format, "l") == 0)
                                   : std::strcmp(format, "d") == 0;
    if (!format_ok || view_.itemsize != 8 || view_.ndim != 1) {
      PyErr_Format(PyExc_TypeError, "column '%s' must be a contiguous 1-d %s buffer", label,
                   integer ? "int64" : "float64");
      return false;
    }
    if (view_.shape[0] != n) {
      PyErr_Format(PyExc_ValueError, "column '%s' has %zd values, the bars are %zd", label, view_.shape[0], n);
      return false;
    }
    return true;
  }

  // Takes the buffer `obj` as the place of the results: writable, C-contiguous float64 of `items` items
  // in all (any shape).
  bool take_out(PyObject* obj, Py_ssize_t items) noexcept {
    constexpr const char* kWanted = "out must be a writable contiguous float64 buffer";
    if (PyObject_GetBuffer(obj, &view_, PyBUF_WRITABLE | PyBUF_FORMAT | PyBUF_ND) < 0) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, kWanted);
      return false;
    }
    held_ = true;
    const char* format = view_.format != nullptr ? view_.format : "B";
    if (*format == '<' || *format == '=' || *format == '@') ++format;
    if (std::strcmp(format, "d") != 0 || view_.itemsize != 8) {
      PyErr_SetString(PyExc_TypeError, kWanted);
      return false;
    }
    if (view_.len / 8 != items) {
      PyErr_Format(PyExc_ValueError, "out has %zd values, the results need %zd", view_.len / 8, items);
      return false;
    }
    return true;
  }

  bool present() const noexcept { return held_; }
  double* writable() const noexcept { return static_cast<double*>(view_.buf); }
  const double* reals() const noexcept { return static_cast<const double*>(view_.buf); }
  const std::int64_t* integers() const noexcept { return static_cast<const std::int64_t*>(view_.buf); }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

// A price column read at bar i: the column's value, or NaN throughout when it is absent.
struct Reals {
  const double* data;
  std::size_t step;  // 1, or 0 for the shared NaN of an absent column
  double operator[](std::size_t i) const noexcept { return data[i * step]; }
};

Reals reals_of(const Column& c) noexcept {
  static constexpr double kMissing = kNaN;
  return c.present() ? Reals{c.reals(), 1} : Reals{&kMissing, 0};
}

// Bars computed at a time: a block's inputs are prepared once, then the indicator runs over them in one
// loop. A type that reads closes takes them straight from the column, and one that reads candles the
// columns as they are, unmarked: it is their only reader, and checks them as it reads them. The candles
// of the types that read whole contexts are copied from the columns a smaller block at a time, so that
// they are still in the first-level cache when the indicator reads them.
constexpr std::size_t kBlockBars = 4096;
constexpr std::size_t kContextBlockBars = 512;

// The buffers of the block loop, sized once per call (before the interpreter lock is released).
struct BlockBuffers {
  std::vector<tarvel::Candle> candles;
  std::vector<tarvel::BarContext> contexts;
  std::vector<double> missing;         // what an absent price column reads: NaN
  std::vector<std::int64_t> no_time;   // what an absent time column reads: 0
  std::vector<std::uint8_t> present;
  std::vector<double*> outputs;
  std::vector<double> scratch;  // a block's primary values when only the named outputs are kept

  BlockBuffers(std::size_t n, std::size_t output_count, tarvel::BlockFeed feed, bool keep_values)
      : missing(std::min(n, kBlockBars), std::numeric_limits<double>::quiet_NaN()),
        no_time(feed == tarvel::BlockFeed::Candles ? std::min(n, kBlockBars) : 0),
        present(std::min(n, kBlockBars)),
        outputs(output_count),
        scratch(keep_values ? 0 : std::min(n, kBlockBars)) {
    if (feed != tarvel::BlockFeed::Bars) return;
    candles.reserve(std::min(n, kContextBlockBars));
    contexts.reserve(std::min(n, kContextBlockBars));
  }
};

// The bar loop: every bar exactly as a run lends it to the indicator, a block at a time; the values go
// straight into `values` (or, when it is null, into a block of scratch) and the named outputs into their
// columns, NaN on the bars without a value: each block of an output is filled with NaN just before the
// indicator writes it, while it is in the cache.
void run_bars(tarvel::Indicator& ind, std::size_t n, const std::int64_t* time, Reals open, Reals high, Reals low,
              Reals close, Reals volume, const double* reference, double* values, double* const* outputs,
              std::size_t output_count, BlockBuffers& buf) noexcept {
  const tarvel::BlockFeed feed = ind.block_feed();
  const std::size_t step = feed == tarvel::BlockFeed::Bars ? kContextBlockBars : kBlockBars;
  for (std::size_t from = 0; from < n; from += step) {
    const std::size_t size = std::min(step, n - from);
    tarvel::BarBlock block{.size = size};
    // An absent column reads the block of NaN (prices) or of 0 (time).
    const auto at = [&](Reals column) { return column.step != 0 ? column.data + from : buf.missing.data(); };
    const double *o = at(open), *h = at(high), *l = at(low), *c = at(close), *v = at(volume);
    if (feed == tarvel::BlockFeed::Closes) {
      block.closes = std::span(c, size);
    } else if (feed == tarvel::BlockFeed::Candles) {
      const std::int64_t* t = time != nullptr ? time + from : buf.no_time.data();
      block.candles = {t, o, h, l, c, v};
    } else {
      // One pass over plain pointers.
      buf.candles.resize(size);
      tarvel::Candle* candles = buf.candles.data();
      const std::int64_t* t = time != nullptr ? time + from : nullptr;
      for (std::size_t j = 0; j < size; ++j) candles[j] = {t != nullptr ? t[j] : 0, o[j], h[j], l[j], c[j], v[j]};
      buf.contexts.clear();
      for (std::size_t j = 0; j < size; ++j) {
        std::optional<double> ref;
        if (reference != nullptr && !std::isnan(reference[from + j])) ref = reference[from + j];
        buf.contexts.push_back(tarvel::BarContext{.reference_close = ref, .candle = buf.candles[j]});
      }
      block.bars = buf.contexts;
    }
    for (std::size_t k = 0; k < output_count; ++k) {
      buf.outputs[k] = outputs[k] + from;
      std::fill_n(buf.outputs[k], size, kNaN);
    }
    double* block_values = values != nullptr ? values + from : buf.scratch.data();
    ind.update_block(block, tarvel::BlockOut{block_values, buf.present.data(), buf.outputs});
  }
}

const tarvel::TypeInfo& type_of(std::string_view name) noexcept {
  return *tarvel::find_type(tarvel::resolve_alias(name));
}

PyObject* columns_compute(PyObject*, PyObject* args) noexcept {
  PyObject *name_obj, *params_obj, *cols[7], *out_obj = Py_None;
  Py_ssize_t n = 0;
  if (!PyArg_ParseTuple(args, "OOnOOOOOOO|O:compute", &name_obj, &params_obj, &n, &cols[0], &cols[1], &cols[2],
                        &cols[3], &cols[4], &cols[5], &cols[6], &out_obj))
    return nullptr;
  if (n < 0) {
    PyErr_SetString(PyExc_ValueError, "the number of bars must not be negative");
    return nullptr;
  }
  std::string_view name;
  if (!name_argument(name_obj, name)) return nullptr;
  try {
    std::vector<double> params;
    if (!params_argument(params_obj, params)) return nullptr;
    Column time, open, high, low, close, volume, reference;
    if (!time.take(cols[0], "time", true, n) || !open.take(cols[1], "open", false, n) ||
        !high.take(cols[2], "high", false, n) || !low.take(cols[3], "low", false, n) ||
        !close.take(cols[4], "close", false, n) || !volume.take(cols[5], "volume", false, n) ||
        !reference.take(cols[6], "reference", false, n))
      return nullptr;
    std::unique_ptr<tarvel::Indicator> ind = build(name, params);
    if (!ind) return nullptr;
    const tarvel::TypeInfo& type = type_of(name);
    const std::size_t output_count = type.outputs.size();
    const std::size_t bars = static_cast<std::size_t>(n);

    // Everything that may throw is done before the interpreter lock is released.
    Column out;
    ResultColumns result;
    double* values = nullptr;
    std::vector<double*> out_columns;
    double* const* outputs = nullptr;
    if (out_obj == Py_None) {
      if (!result.make(n, type.outputs)) return nullptr;
      values = result.values();
      outputs = result.outputs();
    } else {
      const auto columns = static_cast<Py_ssize_t>(std::max<std::size_t>(output_count, 1));
      if (n > PY_SSIZE_T_MAX / 8 / columns) return PyErr_NoMemory();
      if (!out.take_out(out_obj, n * columns)) return nullptr;
      if (output_count == 0) values = out.writable();
      for (std::size_t k = 0; k < output_count; ++k) out_columns.push_back(out.writable() + k * bars);
      outputs = out_columns.data();
    }
    BlockBuffers buffers(bars, output_count, ind->block_feed(), values != nullptr);

    const std::int64_t* times = time.present() ? time.integers() : nullptr;
    Py_BEGIN_ALLOW_THREADS;
    run_bars(*ind, bars, times, reals_of(open), reals_of(high), reals_of(low), reals_of(close), reals_of(volume),
             reference.present() ? reference.reals() : nullptr, values, outputs, output_count, buffers);
    Py_END_ALLOW_THREADS;

    if (out_obj != Py_None) Py_RETURN_NONE;
    return result.release();
  } catch (...) {
    return raise_from_current_exception();
  }
}

// ---------------------------------------------------------------------------------------------
// Stream: one indicator updated bar by bar.

struct StreamState {
  std::unique_ptr<tarvel::Indicator> indicator;
  const tarvel::TypeInfo* type;  // the catalogue's entry
  std::vector<tarvel::Output> last;  // the named values of the last update that gave a value
  bool has_value = false;            // an update has returned a value
};

struct PyStream {
  PyObject ob_base;
  StreamState state;  // constructed in place by stream_new
};

StreamState& state_of(PyObject* self) noexcept { return reinterpret_cast<PyStream*>(self)->state; }

PyObject* stream_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  static char kName[] = "name";
  static char kParams[] = "params";
  static char* kKeywords[] = {kName, kParams, nullptr};
  PyObject *name_obj = nullptr, *params_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO:Stream", kKeywords, &name_obj, &params_obj)) return nullptr;
  std::string_view name;
  if (!name_argument(name_obj, name)) return nullptr;
  try {
    std::vector<double> params;
    if (!params_argument(params_obj, params)) return nullptr;
    std::unique_ptr<tarvel::Indicator> ind = build(name, params);
    if (!ind) return nullptr;
    const tarvel::TypeInfo& info = type_of(name);
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* self = (alloc != nullptr ? alloc : PyType_GenericAlloc)(type, 0);
    if (self == nullptr) return nullptr;
    std::vector<tarvel::Output> last(info.outputs.size());
    new (&reinterpret_cast<PyStream*>(self)->state) StreamState{std::move(ind), &info, std::move(last), false};
    return self;
  } catch (...) {
    return raise_from_current_exception();
  }
}

void stream_dealloc(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  state_of(self).~StreamState();
  auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  (free_object != nullptr ? free_object : PyObject_Free)(self);
  Py_DECREF(type);
}

// A number argument of update: a float (or anything with __float__); None reads as NaN.
bool real_argument(PyObject* obj, double& out) noexcept {
  if (obj == nullptr || obj == Py_None) {
    out = kNaN;
    return true;
  }
  out = PyFloat_AsDouble(obj);
  return !(out == -1.0 && PyErr_Occurred());
}

PyObject* stream_update(PyObject* self, PyObject* args) noexcept {
  PyObject *time_obj, *o, *h, *l, *c, *v, *ref_obj = Py_None;
  if (!PyArg_ParseTuple(args, "OOOOOO|O:update", &time_obj, &o, &h, &l, &c, &v, &ref_obj)) return nullptr;
  long long time = 0;
  if (time_obj != Py_None) {
    time = PyLong_AsLongLong(time_obj);
    if (time == -1 && PyErr_Occurred()) return nullptr;
  }
  tarvel::Candle candle{static_cast<std::int64_t>(time)};
  double reference = kNaN;
  if (!real_argument(o, candle.open) || !real_argument(h, candle.high) || !real_argument(l, candle.low) ||
      !real_argument(c, candle.close) || !real_argument(v, candle.volume) || !real_argument(ref_obj, reference))
    return nullptr;
  StreamState& s = state_of(self);
  std::optional<double> ref;
  if (!std::isnan(reference)) ref = reference;
  const std::optional<double> value = s.indicator->update(tarvel::BarContext{.reference_close = ref, .candle = candle});
  if (!value) Py_RETURN_NONE;
  s.has_value = true;
  // Kept here so that outputs() answers for this bar even after later bars without a value.
  const std::span<const tarvel::Output> named = s.indicator->outputs();
  for (std::size_t k = 0; k < s.last.size(); ++k) s.last[k] = k < named.size() ? named[k] : tarvel::Output{};
  return PyFloat_FromDouble(*value);
}

PyObject* stream_feed(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
  StreamState& s = state_of(self);
  return tarvel_binding::feed_columns({*s.indicator, s.type->feed, s.type->outputs, s.last, s.has_value}, args,
                                      kwargs);
}

PyObject* stream_outputs(PyObject* self, PyObject*) noexcept {
  StreamState& s = state_of(self);
  PyObject* out = PyDict_New();
  if (out == nullptr || !s.has_value) return out;
  for (const tarvel::Output& o : s.last) {
    PyObject* value = PyFloat_FromDouble(o.value);
    if (value == nullptr) {
      Py_DECREF(out);
      return nullptr;
    }
    const std::string key(o.name);
    const int status = PyDict_SetItemString(out, key.c_str(), value);
    Py_DECREF(value);
    if (status < 0) {
      Py_DECREF(out);
      return nullptr;
    }
  }
  return out;
}

PyObject* stream_warmup(PyObject* self, void*) noexcept {
  return PyLong_FromSize_t(state_of(self).indicator->warmup_period());
}

// What the indicator's block update reads: "closes" (nothing but the close), "candles" or "bars".
PyObject* stream_block_feed(PyObject* self, void*) noexcept {
  switch (state_of(self).indicator->block_feed()) {
    case tarvel::BlockFeed::Closes:
      return PyUnicode_FromString("closes");
    case tarvel::BlockFeed::Candles:
      return PyUnicode_FromString("candles");
    case tarvel::BlockFeed::Bars:
      break;
  }
  return PyUnicode_FromString("bars");
}

PyObject* stream_name(PyObject* self, void*) noexcept {
  const std::string_view name = state_of(self).type->name;
  return PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
}

PyMethodDef stream_methods[] = {
    {"update", stream_update, METH_VARARGS,
     "update($self, time, open, high, low, close, volume, reference=None, /)\n--\n\n"
     "Feed one bar; its value, or None. None for a price reads as NaN."},
    {"feed", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(stream_feed)), METH_VARARGS | METH_KEYWORDS,
     tarvel_binding::kFeedDoc},
    {"outputs", stream_outputs, METH_NOARGS,
     "outputs($self, /)\n--\n\nThe named values of the last update that gave a value (empty before)."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef stream_getset[] = {
    {"warmup_period", stream_warmup, nullptr, "Bars needed before the first value.", nullptr},
    {"name", stream_name, nullptr, "The canonical type name.", nullptr},
    {"block_feed", stream_block_feed, nullptr,
     "What a run over columns gives the indicator: 'closes' (the close alone), 'candles' or 'bars'.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char kStreamDoc[] =
    "Stream(name, params)\n--\n\n"
    "One indicator of the library, updated one bar at a time.";

PyType_Slot stream_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(stream_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(stream_dealloc)},
    {Py_tp_methods, stream_methods},
    {Py_tp_getset, stream_getset},
    {Py_tp_doc, const_cast<char*>(kStreamDoc)},
    {0, nullptr},
};

PyType_Spec stream_spec = {
    "tarvel_impact._columns.Stream",
    static_cast<int>(sizeof(PyStream)),
    0,
    Py_TPFLAGS_DEFAULT,
    stream_slots,
};

PyMethodDef module_methods[] = {
    {"compute", columns_compute, METH_VARARGS,
     "compute(name, params, n, time, open, high, low, close, volume, reference, out=None, /)\n--\n\n"
     "Run one indicator over n bars given as columns; (values, ((output, values), ...)), or None with the\n"
     "results written into `out` (n float64 per output, or n for a single-output type)."},
    {"run", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(tarvel_binding::columns_run)),
     METH_VARARGS | METH_KEYWORDS, tarvel_binding::kColumnsRunDoc},
    {nullptr, nullptr, 0, nullptr},
};

// The type is made per module object, so several interpreters (or a re-import) never share it.
int module_exec(PyObject* module) noexcept {
  PyObject* stream_type = PyType_FromModuleAndSpec(module, &stream_spec, nullptr);
  if (stream_type == nullptr) return -1;
  const int status = PyModule_AddObjectRef(module, "Stream", stream_type);
  Py_DECREF(stream_type);
  return status < 0 ? status : tarvel_binding::add_run_result_type(module);
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_columns",
    "Indicators over columns of bars (`tarvel_impact._columns`).",
    0,
    module_methods,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__columns() { return PyModuleDef_Init(&module_def); }
