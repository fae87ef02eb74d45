// Williams' alligator: three smoothed (Wilder) averages of the median price (high + low) / 2, the jaw,
// teeth and lips, all three once the longest is seeded. Shared by Alligator and GatorOscillator.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/wilder.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

class AlligatorLines {
 public:
  struct Lines {
    double jaw;
    double teeth;
    double lips;
  };

  // Periods >= 1.
  AlligatorLines(std::size_t jaw, std::size_t teeth, std::size_t lips) noexcept : jaw_(jaw), teeth_(teeth), lips_(lips) {}

  std::optional<Lines> push(const Candle& c) noexcept {
    const double median = safe_mid(c.high, c.low);
    const std::optional<double> j = jaw_.push(median);
    const std::optional<double> t = teeth_.push(median);
    const std::optional<double> l = lips_.push(median);
    if (!j || !t || !l) return std::nullopt;
    return Lines{*j, *t, *l};
  }

  std::size_t period() const noexcept { return std::max({jaw_.period(), teeth_.period(), lips_.period()}); }

 private:
  DividedWilderAverage jaw_;  // smoothed moving averages, (value (n - 1) + x) / n as Smma
  DividedWilderAverage teeth_;
  DividedWilderAverage lips_;
};

}  // namespace tarvel
