// Normalised average true range: the ATR as a percentage of the close (0 at a zero close).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Natr final : public CandleIndicator<Natr> {
 public:
  explicit Natr(std::size_t n) noexcept : atr_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    std::optional<double> atr = atr_.push(c);
    if (!atr) return std::nullopt;
    return c.close == 0 ? 0.0 : 100 * *atr / c.close;
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
};

}  // namespace

Made make_Natr(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Natr>(n);
}

}  // namespace tarvel
