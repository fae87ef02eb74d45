// Donchian channel: the highest high and lowest low of the last n bars and their midpoint.
#include "bands_common.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class Donchian final : public CandleLines<Donchian, TypeId::Donchian> {
 public:
  explicit Donchian(std::size_t n) : range_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    range_.push(c.high, c.low);
    if (!range_.full()) return std::nullopt;
    return publish(range_.max(), range_.mid(), range_.min());
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  SlidingRange range_;
};

}  // namespace

Made make_Donchian(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Donchian>(n);
}

}  // namespace tarvel
