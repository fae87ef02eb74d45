// Murrey math lines: the range of the last n bars divided into eighths, from the lowest low (0/8) to
// the highest high (8/8), published from 8/8 down.
#include "bands_common.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class MurreyMathLines final : public CandleLines<MurreyMathLines, TypeId::MurreyMathLines> {
 public:
  explicit MurreyMathLines(std::size_t n) : range_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    range_.push(c.high, c.low);
    if (!range_.full()) return std::nullopt;
    const double ll = range_.min(), step = (range_.max() - ll) * 0.125;
    auto at = [&](int k) { return ll + k * step; };
    return publish(at(8), at(7), at(6), at(5), at(4), at(3), at(2), at(1), at(0));
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  SlidingRange range_;
};

}  // namespace

Made make_MurreyMathLines(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MurreyMathLines>(n);
}

}  // namespace tarvel
