// Initial balance: the high and low of the first n bars of each UTC day (the market-profile initial
// balance counted in bars); during those bars the range so far, afterwards held for the rest of the day.
#include "bands_common.hpp"
#include "session_extremes.hpp"

namespace tarvel {
namespace {

class InitialBalance final : public CandleLines<InitialBalance, TypeId::InitialBalance> {
 public:
  explicit InitialBalance(std::size_t n) : n_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    session_.advance(c);
    if (session_.bars() <= n_) session_.include(c);
    return publish(session_.high(), session_.low());
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  std::size_t n_;
  SessionExtremes session_;
};

}  // namespace

Made make_InitialBalance(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<InitialBalance>(n);
}

}  // namespace tarvel
