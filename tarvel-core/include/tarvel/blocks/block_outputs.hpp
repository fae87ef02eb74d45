// Writing a multi-output type's results from a block loop of its own, as the adapters' loop writes them.
#pragma once

#include <array>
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

// The first N output columns of a block, read once: put(i, values) writes bar i's N outputs where
// put_outputs would (the columns that are wanted; none beyond those given).
template <std::size_t N>
class OutputColumns {
 public:
  explicit OutputColumns(const BlockOut& out) noexcept {
    for (std::size_t k = 0; k < N && k < out.outputs.size(); ++k) columns_[k] = out.outputs[k];
  }
  void put(std::size_t i, const std::array<double, N>& values) const noexcept {
    for (std::size_t k = 0; k < N; ++k)
      if (columns_[k] != nullptr) columns_[k][i] = values[k];
  }

 private:
  std::array<double*, N> columns_{};
};

}  // namespace tarvel
