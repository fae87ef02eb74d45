// DeMark's TD Sequential counter with parameters setup lookback p (4), setup length s (9), countdown
// lookback q (2) and countdown length m (13):
// - setup: a close above the close p candles earlier extends a sell setup (+1, +2, ...), a close below
//   it a buy setup (-1, -2, ...); a close equal to it, or one that turns the direction, restarts the
//   count. A count reaching s completes the setup and the next qualifying close starts again at 1.
// - countdown: a completed setup starts a countdown in its direction (a completed setup in the
//   opposite direction cancels a running one, one in the same direction lets it run on), counting from
//   the completing candle on, not necessarily consecutively, the candles whose close is at or below
//   the low q candles earlier (buy) or at or above the high q candles earlier (sell). At m the countdown
//   completes; it reads m on that candle and 0 afterwards until a setup starts another.
// Outputs: setup (signed count), countdown, direction (+1 sell, -1 buy, 0 before the first completed
// setup). First value on the (max(p, q) + 1)-th candle.
#include <algorithm>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class TdSequential final : public CandleIndicator<TdSequential> {
 public:
  TdSequential(std::size_t p, std::size_t s, std::size_t q, std::size_t m)
      : bars_(std::max(p, q) + 1), setup_length_(s), setup_lookback_(p), countdown_length_(m), countdown_lookback_(q) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    bars_.push(c);
    if (!bars_.full()) return std::nullopt;
    if (countdown_ == countdown_length_) countdown_ = 0;  // completed on the previous candle

    const double reference = bars_.ago(setup_lookback_).close;
    const int side = c.close > reference ? 1 : c.close < reference ? -1 : 0;
    if (side == 0 || side * setup_ < 0 || static_cast<std::size_t>(setup_ * side) >= setup_length_)
      setup_ = side;
    else
      setup_ += side;
    if (side != 0 && static_cast<std::size_t>(setup_ * side) == setup_length_) {
      if (side != direction_ || !counting_) {
        countdown_ = 0;
        counting_ = true;
      }
      direction_ = side;
    }

    if (counting_) {
      const Candle& earlier = bars_.ago(countdown_lookback_);
      const bool counts = direction_ < 0 ? c.close <= earlier.low : c.close >= earlier.high;
      if (counts && ++countdown_ == countdown_length_) counting_ = false;
    }
    return publish_finite(out_, setup_, countdown_, direction_);
  }

  std::size_t warmup_period() const noexcept override { return bars_.capacity(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  Ring<Candle> bars_;
  std::size_t setup_length_;
  std::size_t setup_lookback_;
  std::size_t countdown_length_;
  std::size_t countdown_lookback_;
  long long setup_ = 0;  // signed setup count
  std::size_t countdown_ = 0;
  int direction_ = 0;
  bool counting_ = false;
  OutputsOf<TypeId::TdSequential> out_;
};

}  // namespace

Made make_TdSequential(std::size_t p, std::size_t s, std::size_t q, std::size_t m) {
  if (auto e = check_periods({p, s, q, m})) return *e;
  return std::make_unique<TdSequential>(p, s, q, m);
}

}  // namespace tarvel
