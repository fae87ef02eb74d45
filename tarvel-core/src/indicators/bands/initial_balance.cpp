// Initial balance: the high and low of the bars of each UTC day that start within the first n minutes
// after the day's first bar (the market-profile initial balance, an hour by convention); during those
// minutes the range so far, afterwards held for the rest of the day.
#include "bands_common.hpp"
#include "session_extremes.hpp"

namespace tarvel {
namespace {

class InitialBalance final : public CandleLines<InitialBalance, TypeId::InitialBalance> {
 public:
  explicit InitialBalance(std::size_t minutes) : opening_(minutes) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    opening_.push(c);
    return publish(opening_.high(), opening_.low());
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  OpeningExtremes opening_;
};

}  // namespace

Made make_InitialBalance(std::size_t minutes) {
  if (auto e = check_period(minutes)) return *e;
  return std::make_unique<InitialBalance>(minutes);
}

}  // namespace tarvel
