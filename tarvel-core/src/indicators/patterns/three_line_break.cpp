// Three-line break (Nison), with the reversal drawn against the last n lines: the first close is the
// base; a line is drawn from it when a later close differs. A close beyond the top of the last line
// extends a white line series (a black one below its bottom); a close beyond the other extreme of the
// last n lines (all of them while fewer) draws a line in the other direction. The value is +1 on a bar
// that draws a white line, -1 on one that draws a black line, 0 when no line is drawn. O(1): the
// extremes of the last n lines come from monotonic deques.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"

namespace tarvel {
namespace {

class ThreeLineBreak final : public CandleIndicator<ThreeLineBreak> {
 public:
  explicit ThreeLineBreak(std::size_t n) : tops_(n), bottoms_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const double x = c.close;
    if (!started_) {
      started_ = true;
      top_ = bottom_ = x;  // the base: a line of no height
      return std::nullopt;
    }
    int drawn = 0;
    if (direction_ >= 0 && x > top_)
      drawn = 1;  // extends up (or the first line)
    else if (direction_ <= 0 && x < bottom_)
      drawn = -1;  // extends down (or the first line)
    else if (direction_ > 0 && x < bottoms_.value())
      drawn = -1;  // reversal down
    else if (direction_ < 0 && x > tops_.value())
      drawn = 1;  // reversal up
    if (drawn == 0) return 0.0;
    // A white line starts at the top of the last line, a black one at its bottom, and ends at the close.
    const double from = drawn > 0 ? top_ : bottom_;
    top_ = drawn > 0 ? x : from;
    bottom_ = drawn > 0 ? from : x;
    direction_ = drawn;
    tops_.push(top_);
    bottoms_.push(bottom_);
    return static_cast<double>(drawn);
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  SlidingMax tops_;     // of the last n lines
  SlidingMin bottoms_;
  bool started_ = false;
  int direction_ = 0;   // of the last line; 0 before the first
  double top_ = 0, bottom_ = 0;  // of the last line
};

}  // namespace

Made make_ThreeLineBreak(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ThreeLineBreak>(n);
}

}  // namespace tarvel
