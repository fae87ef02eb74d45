// DeMark's TD risk levels of the latest completed TD setups. A buy setup is `setup_length` consecutive
// closes below the close `setup_lookback` bars earlier (a sell setup: above); when one completes, its
// risk level is the setup's lowest low minus that bar's true range (sell: highest high plus its true
// range), held until the next setup of that kind completes. A longer run counts again every
// `setup_length` bars. Values once both kinds have completed.
#include <cstdint>

#include "bands_common.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class TdRiskLevel final : public CandleLines<TdRiskLevel, TypeId::TdRiskLevel> {
 public:
  TdRiskLevel(std::size_t lookback, std::size_t length)
      : closes_(lookback + 1), lows_(length), highs_(length), ranges_(length), length_(length) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    closes_.push(c.close);
    ranges_.push(range_.push(c));
    lows_.push(c.low);
    highs_.push(c.high);
    if (!closes_.full()) return std::nullopt;
    const double earlier = closes_.oldest();
    buy_count_ = c.close < earlier ? buy_count_ + 1 : 0;
    sell_count_ = c.close > earlier ? sell_count_ + 1 : 0;
    if (buy_count_ == length_) {
      buy_ = lows_.value() - ranges_.ago(lows_.ago());
      buy_count_ = 0;
    }
    if (sell_count_ == length_) {
      sell_ = highs_.value() + ranges_.ago(highs_.ago());
      sell_count_ = 0;
    }
    if (!buy_ || !sell_) return std::nullopt;
    return publish(*buy_, *sell_);
  }
  std::size_t warmup_period() const noexcept override { return closes_.capacity() - 1 + length_; }

 private:
  RingWindow closes_;  // the last lookback + 1 closes
  TrueRange range_;
  SlidingMin lows_;
  SlidingMax highs_;
  RingWindow ranges_;
  std::size_t length_;
  std::size_t buy_count_ = 0, sell_count_ = 0;
  std::optional<double> buy_, sell_;
};

}  // namespace

Made make_TdRiskLevel(std::size_t lookback, std::size_t length) {
  if (auto e = check_period(lookback)) return *e;
  if (lookback >= MAX_PERIOD) return CoreError::invalid_period(kMaxPeriodMessage);
  if (auto e = check_period(length)) return *e;
  return std::make_unique<TdRiskLevel>(lookback, length);
}

}  // namespace tarvel
