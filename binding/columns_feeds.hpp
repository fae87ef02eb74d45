// Indicators of every feed over columns: the bars of run data (books, prints, derivatives records, a
// reference) and breadth snapshots, fed to one indicator exactly as a run feeds its indicators.
#pragma once

#include <Python.h>

#include <span>
#include <string_view>
#include <vector>

#include "tarvel/feed.hpp"
#include "tarvel/indicator.hpp"

namespace tarvel_binding {

// The values and named outputs of one call over n bars: bytearrays of n float64 that numpy reads
// without a copy. Owns them until release().
class ResultColumns {
 public:
  ResultColumns() = default;
  ResultColumns(const ResultColumns&) = delete;
  ResultColumns& operator=(const ResultColumns&) = delete;
  ~ResultColumns();

  // Makes the columns: false with a Python exception set. May throw std::bad_alloc.
  bool make(Py_ssize_t n, std::span<const std::string_view> output_names);
  double* values() const noexcept { return values_data_; }
  double* const* outputs() noexcept { return outputs_data_.data(); }
  std::size_t output_count() const noexcept { return outputs_data_.size(); }
  // (values, ((name, values), ...)); the columns are handed over.
  PyObject* release() noexcept;

 private:
  PyObject* values_ = nullptr;
  PyObject* outputs_ = nullptr;
  double* values_data_ = nullptr;
  std::vector<double*> outputs_data_;
};

// One indicator as Stream.feed updates it: the indicator, what it consumes, and where the stream
// keeps the named values of the last update that gave a value.
struct FedIndicator {
  tarvel::Indicator& indicator;
  tarvel::Feed feed;
  std::span<const std::string_view> output_names;
  std::vector<tarvel::Output>& last;
  bool& has_value;
};

// Stream.feed(time, open, high, low, close, volume=None, books=None, prints=None, derivs=None,
// reference=None, cross_section=None) -> (values, ((output, values), ...)).
PyObject* feed_columns(FedIndicator target, PyObject* args, PyObject* kwargs) noexcept;

inline constexpr const char kFeedDoc[] =
    "feed($self, /, time, open, high, low, close, volume=None, books=None, prints=None, derivs=None, "
    "reference=None, cross_section=None)\n--\n\n"
    "Feed the bars given as columns, each exactly as a run lends it to its indicators (validated books,\n"
    "derivatives records and prints; the reference close; the cross-section as given). The columns and\n"
    "groups are those of run(); prices may be NaN. (values, ((output, values), ...)) as bytearrays.";

}  // namespace tarvel_binding
