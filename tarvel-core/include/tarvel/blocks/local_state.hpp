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
#include "tarvel/blocks/valid_runs.hpp"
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
  for_valid_runs(
      c, size,
      [&](std::size_t from, std::size_t to) noexcept {
        const BlockOut o = out;  // a local: a byte stored by put() may alias the caller's, not this one
        for (std::size_t i = from; i < to; ++i) o.put(i, step(s, c.at(i)));
      },
      [&](std::size_t i) noexcept { out.put(i, std::nullopt); });
  state = s;
}

// f(candle) on every candle of [from, to), all of which pass their check, into values; present set.
// Without a branch, so that it vectorises.
template <class F>
inline void map_candles(const CandleColumns& c, std::size_t from, std::size_t to, const BlockOut& out,
                        F& f) noexcept {
  std::fill(out.present + from, out.present + to, std::uint8_t{1});
  double* const values = out.values;
  for (std::size_t i = from; i < to; ++i) values[i] = f(c.at(i));
}

// For the types without state whose value is f(candle), a value on every candle that passes its check:
// over stretches of such candles, map_candles().
template <class F>
TARVEL_BLOCK_LOOP inline void map_valid_candles(const CandleColumns& c, std::size_t size, const BlockOut& out,
                                                F&& f) noexcept {
  for_valid_runs(
      c, size, [&](std::size_t from, std::size_t to) noexcept { map_candles(c, from, to, out, f); },
      [&](std::size_t i) noexcept { out.put(i, std::nullopt); });
}

}  // namespace tarvel
