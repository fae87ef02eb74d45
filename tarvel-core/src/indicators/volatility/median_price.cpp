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
  // In a block of valid candles whose prices are all within half the double range, every midpoint is
  // safe_mid's plain (high + low) / 2: then a loop without a branch, which vectorises.
  TARVEL_BLOCK_LOOP void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    if (c.all_valid && within_half_range(c, size)) {
      std::fill_n(out.present, size, std::uint8_t{1});
      for (std::size_t i = 0; i < size; ++i) out.values[i] = (c.high[i] + c.low[i]) * 0.5;
      return;
    }
    map_valid_candles(c, size, out, [](const Candle& k) noexcept { return value(k); });
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  static bool within_half_range(const CandleColumns& c, std::size_t size) noexcept {
    constexpr double half_max = std::numeric_limits<double>::max() * 0.5;
    std::uint8_t within = 1;
    for (std::size_t i = 0; i < size; ++i) within &= (std::fabs(c.high[i]) <= half_max) & (std::fabs(c.low[i]) <= half_max);
    return within != 0;
  }
};

}  // namespace

Made make_MedianPrice() { return std::make_unique<MedianPrice>(); }

}  // namespace tarvel
