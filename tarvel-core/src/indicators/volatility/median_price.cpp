// Median price: the midpoint of high and low.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/local_state.hpp"

namespace tarvel {
namespace {

class MedianPrice final : public CandleIndicator<MedianPrice> {
 public:
  static double value(const Candle& c) noexcept { return safe_mid(c.high, c.low); }
  std::optional<double> on_candle(const Candle& c) noexcept { return value(c); }
  // In a stretch of valid candles whose prices are all within half the double range, every midpoint is
  // safe_mid's plain (high + low) / 2: then a loop without a branch, which vectorises.
  TARVEL_BLOCK_LOOP void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    const auto mid = [](const Candle& k) noexcept { return (k.high + k.low) * 0.5; };
    const auto safe = [](const Candle& k) noexcept { return value(k); };
    for_valid_runs(
        c, size,
        [&](std::size_t from, std::size_t to) noexcept {
          if (within_half_range(c.high + from, c.low + from, to - from)) map_candles(c, from, to, out, mid);
          else map_candles(c, from, to, out, safe);
        },
        [&](std::size_t i) noexcept { out.put(i, std::nullopt); });
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  static bool within_half_range(const double* high, const double* low, std::size_t size) noexcept {
    constexpr double half_max = std::numeric_limits<double>::max() * 0.5;
    std::uint64_t within = 1;
    for (std::size_t i = 0; i < size; ++i) within &= (std::fabs(high[i]) <= half_max) & (std::fabs(low[i]) <= half_max);
    return within != 0;
  }
};

}  // namespace

Made make_MedianPrice() { return std::make_unique<MedianPrice>(); }

}  // namespace tarvel
