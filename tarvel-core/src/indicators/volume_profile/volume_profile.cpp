// Volume profile of the last n candles over b price bins: the range it spans, price_low = G and
// price_high = H (the histogram itself is the block's, blocks/price_profile.hpp).
#include "profile_indicator.hpp"

namespace tarvel {
namespace {

class VolumeProfile final : public ProfileIndicator<VolumeProfile, TypeId::VolumeProfile> {
 public:
  VolumeProfile(std::size_t n, std::size_t b) : ProfileIndicator(n, b, PriceProfile::Weight::Volume) {}
  static void publish(const PriceProfile& p, OutputsOf<TypeId::VolumeProfile>& out) noexcept {
    out.set(p.low(), p.high());
  }
};

}  // namespace

Made make_VolumeProfile(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<VolumeProfile>(n, b);
}

}  // namespace tarvel
