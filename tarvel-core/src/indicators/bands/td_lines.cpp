// DeMark's TD lines: the supply line through the two latest TD point highs (a high above the `a` bars
// on each side) and the demand line through the two latest TD point lows (a low under the `b` bars on
// each side), both extended to the current bar; values once both lines exist.
#include <cstdint>

#include "bands_common.hpp"
#include "tarvel/blocks/fractals.hpp"

namespace tarvel {
namespace {

// The two latest points of one kind and the line through them.
class TwoPoints {
 public:
  void add(double t, double price) noexcept {
    t1_ = t2_;
    p1_ = p2_;
    t2_ = t;
    p2_ = price;
    if (count_ < 2) ++count_;
  }
  bool ready() const noexcept { return count_ == 2; }
  double at(double t) const noexcept { return line_at(t1_, p1_, t2_, p2_, t); }

 private:
  double t1_ = 0, p1_ = 0, t2_ = 0, p2_ = 0;
  int count_ = 0;
};

class TdLines final : public CandleLines<TdLines, TypeId::TdLines> {
 public:
  TdLines(std::size_t a, std::size_t b) : highs_(a), lows_(b) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const Fractals::Found h = highs_.push(c.high, c.low), l = lows_.push(c.high, c.low);
    if (h.high) supply_.add(static_cast<double>(h.index), h.high_price);
    if (l.low) demand_.add(static_cast<double>(l.index), l.low_price);
    if (!supply_.ready() || !demand_.ready()) return std::nullopt;
    const double t = static_cast<double>(highs_.bars() - 1);
    return publish(supply_.at(t), demand_.at(t));
  }
  std::size_t warmup_period() const noexcept override {
    return std::max(highs_.span(), lows_.span()) * 2 + 2;
  }

 private:
  Fractals highs_, lows_;
  TwoPoints supply_, demand_;
};

}  // namespace

Made make_TdLines(std::size_t a, std::size_t b) {
  if (auto e = check_fractal_span(a)) return *e;
  if (auto e = check_fractal_span(b)) return *e;
  return std::make_unique<TdLines>(a, b);
}

}  // namespace tarvel
