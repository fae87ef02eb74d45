// Andrews' pitchfork on the last three alternating fractal pivots A, B, C (fractals of n bars on each
// side; of two pivots of one kind in a row the more extreme is kept): the median line runs from A
// through the midpoint of B and C, and the two tines are its parallels through B and C, all taken at
// the current bar. upper is the higher tine.
#include <algorithm>
#include <array>
#include <cstdint>

#include "bands_common.hpp"
#include "tarvel/blocks/fractals.hpp"

namespace tarvel {
namespace {

class AndrewsPitchfork final : public CandleLines<AndrewsPitchfork, TypeId::AndrewsPitchfork> {
 public:
  explicit AndrewsPitchfork(std::size_t n) : fractals_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const Fractals::Found f = fractals_.push(c.high, c.low);
    if (f.high != f.low) add({static_cast<double>(f.index), f.high ? f.high_price : f.low_price, f.high ? 1 : -1});
    if (count_ < 3) return std::nullopt;
    const Pivot &a = pivots_[0], &b = pivots_[1], &cc = pivots_[2];
    const double t = static_cast<double>(fractals_.bars() - 1);
    const double slope = ((b.price + cc.price) / 2 - a.price) / ((b.t + cc.t) / 2 - a.t);
    const double median = a.price + slope * (t - a.t);
    const double through_b = b.price + slope * (t - b.t), through_c = cc.price + slope * (t - cc.t);
    return publish(median, std::max(through_b, through_c), std::min(through_b, through_c));
  }
  std::size_t warmup_period() const noexcept override { return 2 * fractals_.span() + 3; }

 private:
  struct Pivot {
    double t, price;
    int kind;
  };
  void add(const Pivot& p) noexcept {
    if (count_ > 0 && pivots_[count_ - 1].kind == p.kind) {
      Pivot& last = pivots_[count_ - 1];
      if (p.kind > 0 ? p.price > last.price : p.price < last.price) last = p;
      return;
    }
    if (count_ == 3) {
      pivots_[0] = pivots_[1];
      pivots_[1] = pivots_[2];
      --count_;
    }
    pivots_[count_++] = p;
  }

  Fractals fractals_;
  std::array<Pivot, 3> pivots_{};
  std::size_t count_ = 0;
};

}  // namespace

Made make_AndrewsPitchfork(std::size_t n) {
  if (auto e = check_fractal_span(n)) return *e;
  return std::make_unique<AndrewsPitchfork>(n);
}

}  // namespace tarvel
