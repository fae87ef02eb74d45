// DeMark's TD lines: the supply line through the two latest TD point highs (a high above the
// `point_level` bars on each side) and the demand line through the two latest TD point lows, both
// extended to the current bar. A line counts only while both of its points lie within the last
// `lookback` bars; values when both lines do.
#include <algorithm>
#include <cstdint>

#include "bands_common.hpp"
#include "tarvel/blocks/fractals.hpp"

namespace tarvel {
namespace {

// The two latest points of one kind and the line through them.
class TwoPoints {
 public:
  void add(std::uint64_t t, double price) noexcept {
    t1_ = t2_;
    p1_ = p2_;
    t2_ = t;
    p2_ = price;
    if (count_ < 2) ++count_;
  }
  // Both points exist and the older one is at most `lookback - 1` bars before bar t.
  bool within(std::uint64_t t, std::uint64_t lookback) const noexcept { return count_ == 2 && t - t1_ < lookback; }
  double at(std::uint64_t t) const noexcept {
    return line_at(static_cast<double>(t1_), p1_, static_cast<double>(t2_), p2_, static_cast<double>(t));
  }

 private:
  std::uint64_t t1_ = 0, t2_ = 0;
  double p1_ = 0, p2_ = 0;
  int count_ = 0;
};

class TdLines final : public CandleLines<TdLines, TypeId::TdLines> {
 public:
  TdLines(std::size_t level, std::size_t lookback) : points_(level), lookback_(lookback) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const Fractals::Found f = points_.push(c.high, c.low);
    if (f.high) supply_.add(f.index, f.high_price);
    if (f.low) demand_.add(f.index, f.low_price);
    const std::uint64_t t = points_.bars() - 1;
    if (!supply_.within(t, lookback_) || !demand_.within(t, lookback_)) return std::nullopt;
    return publish(supply_.at(t), demand_.at(t));
  }
  // the second point of a kind is known at the earliest 2 level + 2 bars in
  std::size_t warmup_period() const noexcept override { return 2 * points_.span() + 2; }

 private:
  Fractals points_;
  std::uint64_t lookback_;
  TwoPoints supply_, demand_;
};

}  // namespace

Made make_TdLines(std::size_t level, std::size_t lookback) {
  if (auto e = check_fractal_span(level)) return *e;
  if (auto e = check_period(lookback)) return *e;
  return std::make_unique<TdLines>(level, lookback);
}

}  // namespace tarvel
