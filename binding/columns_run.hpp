// The run entry of the column module: a backtest over columns of market data, and its result type.
#pragma once

#include <Python.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "impact/data/run_data.hpp"

namespace tarvel_binding {

// run(spec, capital, time, open, high, low, close, volume=None, books=None, prints=None, derivs=None,
//     reference=None) -> RunResult, or the run's error response text when the engine refuses the run.
PyObject* columns_run(PyObject* module, PyObject* args, PyObject* kwargs) noexcept;

inline constexpr const char kColumnsRunDoc[] =
    "run(spec, capital, time, open, high, low, close, volume=None, books=None, prints=None, derivs=None, "
    "reference=None)\n--\n\n"
    "Run a backtest over columns; a RunResult, or the error response text when the engine refuses the run.";

// The market-data columns of one call, held and checked, and the run data made of them: the one
// place that reads columns into RunData, for runs and for indicators fed bar by bar as a run feeds
// them. The groups are those of `run` (see columns_run.cpp).
class MarketColumns {
 public:
  MarketColumns();
  ~MarketColumns();
  MarketColumns(const MarketColumns&) = delete;
  MarketColumns& operator=(const MarketColumns&) = delete;

  // Takes and checks the columns (candles: time, open, high, low, close, volume or None; the groups
  // a tuple of columns or None), with the interpreter lock held; false with a Python exception set
  // when one is refused. Every series must have one entry per candle. With `any_prices`, candle and
  // reference prices are taken as they are (NaN included: the indicators judge them); otherwise they
  // must be finite, as the run data of a command are. The buffers stay held until destruction.
  // `cross` (or None): breadth snapshots, (offsets, change, volume, new_high, new_low, above_ma,
  // bullish), the members of bar i at offsets[i] .. offsets[i + 1], flags as uint8 or bool.
  bool take(PyObject* const* candles, PyObject* books, PyObject* prints, PyObject* derivs, PyObject* reference,
            PyObject* cross, bool any_prices) noexcept;
  std::size_t bars() const noexcept;
  // The run data of the taken columns (capital 0); needs no interpreter lock.
  impact::RunData run_data() const;
  // The breadth snapshots, one per bar, or none when none were given.
  std::optional<std::vector<tarvel::CrossSection>> cross_sections() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Adds the RunResult type to the module (from its exec slot); -1 with an exception set on failure.
int add_run_result_type(PyObject* module) noexcept;

}  // namespace tarvel_binding
