// K seeded exponential averages of one period in series, each fed by the one before: the state of the
// double, triple and T3 averages.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {

template <std::size_t K>
class EmaCascade {
  static_assert(K >= 1);

 public:
  // n >= 1.
  explicit EmaCascade(std::size_t n) noexcept : stages_(make(n, std::make_index_sequence<K>{})) {}

  // The K stage values, first stage first, on every input where the last stage yields: from the
  // K (n - 1) + 1-th input on.
  std::optional<std::array<double, K>> push(double x) noexcept {
    std::optional<double> v = stages_[0].push(x);
    for (std::size_t i = 1; i < K; ++i) v = feed_finite(stages_[i], v);
    if (!v) return std::nullopt;
    std::array<double, K> values;
    for (std::size_t i = 0; i < K; ++i) values[i] = stages_[i].value();
    return values;
  }

  // Inputs before the first result.
  std::size_t warmup() const noexcept { return K * (stages_[0].period() - 1) + 1; }

 private:
  template <std::size_t... I>
  static std::array<SeededEma, K> make(std::size_t n, std::index_sequence<I...>) noexcept {
    return {((void)I, SeededEma(n))...};
  }

  std::array<SeededEma, K> stages_;
};

}  // namespace tarvel
