// TD moving averages: the short (st1) and long (st2) simple means of the closes, whose crossings
// DeMark's moving-average study reads.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class TdMovingAverage final : public CandleLines<TdMovingAverage, TypeId::TdMovingAverage> {
 public:
  TdMovingAverage(std::size_t st1, std::size_t st2) : short_(st1), long_(st2) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> s = short_.push(c.close);
    const std::optional<double> l = long_.push(c.close);
    if (!s || !l) return std::nullopt;
    return publish(*s, *l);
  }
  std::size_t warmup_period() const noexcept override { return long_.period(); }

 private:
  FlatExactMean short_, long_;
};

}  // namespace

Made make_TdMovingAverage(std::size_t st1, std::size_t st2) {
  if (auto e = check_period(st1)) return *e;
  if (auto e = check_period(st2)) return *e;
  if (st1 >= st2) return CoreError::invalid_period("TD moving average ST1 period must be strictly less than ST2");
  return std::make_unique<TdMovingAverage>(st1, st2);
}

}  // namespace tarvel
