// Time-price-opportunity profile of the last n candles over b price bins (one count per bin a
// candle's range covers): the range it spans, price_low = G and price_high = H.
#include "profile_indicator.hpp"

namespace tarvel {
namespace {

class TpoProfile final : public ProfileIndicator<TpoProfile, TypeId::TpoProfile> {
 public:
  TpoProfile(std::size_t n, std::size_t b) : ProfileIndicator(n, b, PriceProfile::Weight::Tpo) {}
  static void publish(const PriceProfile& p, OutputsOf<TypeId::TpoProfile>& out) noexcept {
    out.set(p.low(), p.high());
  }
};

}  // namespace

Made make_TpoProfile(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<TpoProfile>(n, b);
}

}  // namespace tarvel
