// Block loops for the types whose state is a plain value (no storage of its own on the heap): the
// loop runs on a local copy of the state, which then stays in registers instead of being stored and
// loaded again on every bar, and writes it back once after the block. step(state, input) is the type's
// hook on that state; the checks and the results are those of the adapters' loops, bar for bar.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/indicator.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// Every finite close through step(state, close); the others give nothing.
template <class State, class Step>
TARVEL_BLOCK_LOOP inline void closes_on_local(State& state, std::span<const double> x, const BlockOut& out,
                                              Step&& step) noexcept {
  State s = state;
  for (std::size_t i = 0; i < x.size(); ++i) out.put(i, std::isfinite(x[i]) ? step(s, x[i]) : std::nullopt);
  state = s;
}

// Every candle of the block that passes its check through step(state, candle); the others give nothing.
template <class State, class Step>
TARVEL_BLOCK_LOOP inline void candles_on_local(State& state, const CandleColumns& c, std::size_t size,
                                               const BlockOut& out, Step&& step) noexcept {
  State s = state;
  for (std::size_t i = 0; i < size; ++i) out.put(i, c.valid[i] ? step(s, c.at(i)) : std::nullopt);
  state = s;
}

// For the types without state whose value is f(candle), a value on every candle that passes its check:
// without a branch per bar (f is evaluated on every candle, its value kept where the check passes), so
// that the loop vectorises; a block whose candles all pass skips the check.
template <class F>
TARVEL_BLOCK_LOOP inline void map_valid_candles(const CandleColumns& c, std::size_t size, const BlockOut& out,
                                                F&& f) noexcept {
  double* const values = out.values;
  if (c.all_valid) {
    std::fill_n(out.present, size, std::uint8_t{1});
    for (std::size_t i = 0; i < size; ++i) values[i] = f(c.at(i));
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    const bool ok = c.valid[i] != 0;
    const double v = f(c.at(i));
    out.present[i] = ok;
    values[i] = ok ? v : std::numeric_limits<double>::quiet_NaN();
  }
}

}  // namespace tarvel
