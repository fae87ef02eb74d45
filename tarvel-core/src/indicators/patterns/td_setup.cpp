// TD Setup (DeMark): a run of closes each below (buy setup) or above (sell setup) the close `lookback`
// bars earlier. Parameters: the lookback (4 in DeMark's setup) and the run length that completes a
// setup (9). +1 on the bar that completes a buy setup, -1 on the bar that completes a sell setup, 0
// otherwise; a run that goes on past the length does not signal again until it is broken.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/td_count.hpp"

namespace tarvel {
namespace {

class TdSetup final : public CandleIndicator<TdSetup> {
 public:
  TdSetup(std::size_t lookback, std::size_t length) : count_(lookback), length_(length) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!count_.push(c.close)) return std::nullopt;
    if (count_.buy() == length_) return 1.0;
    if (count_.sell() == length_) return -1.0;
    return 0.0;
  }
  std::size_t warmup_period() const noexcept override { return count_.lookback() + 1; }

 private:
  TdSetupCount count_;
  std::size_t length_;
};

}  // namespace

Made make_TdSetup(std::size_t lookback, std::size_t length) {
  if (auto e = check_period(lookback)) return *e;
  if (auto e = check_period(length)) return *e;
  return std::make_unique<TdSetup>(lookback, length);
}

}  // namespace tarvel
