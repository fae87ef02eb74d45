// Single prints of the time-price-opportunity profile of the last n candles over b bins: the number of
// bins that exactly one candle's range covers (thin areas price passed through once).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {
namespace {

class SinglePrints final : public CandleIndicator<SinglePrints> {
 public:
  SinglePrints(std::size_t n, std::size_t b) : p_(n, b, PriceProfile::Weight::Tpo) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!p_.push(c)) return std::nullopt;
    std::size_t singles = 0;
    for (std::size_t i = 0; i < p_.bins(); ++i) singles += p_.weight(i) == 1.0;
    return static_cast<double>(singles);
  }
  std::size_t warmup_period() const noexcept override { return p_.period(); }

 private:
  PriceProfile p_;
};

}  // namespace

Made make_SinglePrints(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<SinglePrints>(n, b);
}

}  // namespace tarvel
