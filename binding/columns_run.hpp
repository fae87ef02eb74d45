// The run entry of the column module: a backtest over columns of market data, and its result type.
#pragma once

#include <Python.h>

namespace tarvel_binding {

// run(spec, capital, time, open, high, low, close, volume=None, books=None, prints=None, derivs=None,
//     reference=None) -> RunResult, or the run's error response text when the engine refuses the run.
PyObject* columns_run(PyObject* module, PyObject* args, PyObject* kwargs) noexcept;

inline constexpr const char kColumnsRunDoc[] =
    "run(spec, capital, time, open, high, low, close, volume=None, books=None, prints=None, derivs=None, "
    "reference=None)\n--\n\n"
    "Run a backtest over columns; a RunResult, or the error response text when the engine refuses the run.";

// Adds the RunResult type to the module (from its exec slot); -1 with an exception set on failure.
int add_run_result_type(PyObject* module) noexcept;

}  // namespace tarvel_binding
