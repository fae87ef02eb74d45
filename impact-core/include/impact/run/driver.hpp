// The backtest: checks the specification and data, builds the indicators, walks the bars once.
#pragma once

#include "impact/data/run_data.hpp"
#include "impact/errors.hpp"
#include "impact/run/report.hpp"
#include "impact/spec/spec.hpp"
#include "tarvel/expected.hpp"

namespace impact {

// Runs `spec` over `data`. Fails only before the first bar (a check or an indicator that cannot be
// built); may throw std::bad_alloc.
tarvel::Expected<RunResult, RunError> run_backtest(const ImpactSpec& spec, const RunData& data);

}  // namespace impact
