// Writing a multi-output type's results from a block loop of its own, as the adapters' loop writes them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "tarvel/indicator.hpp"

namespace tarvel {

// Bar i's value (or its absence) and, on a bar with a value, the named outputs `named` as they stand
// after it, into the columns that are wanted.
inline void put_with_outputs(const BlockOut& out, std::size_t i, std::optional<double> v,
                             std::span<const Output> named) noexcept {
  out.put(i, v);
  if (v && !out.outputs.empty()) out.put_outputs(i, named);
}

}  // namespace tarvel
