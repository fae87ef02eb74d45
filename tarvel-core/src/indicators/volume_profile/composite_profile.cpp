// Composite volume profile of the last n candles over b bins: the point of control and the value area
// holding fraction p of the volume (grown as ValueArea grows it), each given as a bin centre: poc, vah =
// centre of the highest value-area bin, val = centre of the lowest.
#include "profile_indicator.hpp"

namespace tarvel {
namespace {

class CompositeProfile final : public ProfileIndicator<CompositeProfile, TypeId::CompositeProfile> {
 public:
  CompositeProfile(std::size_t n, std::size_t b, double fraction)
      : ProfileIndicator(n, b, PriceProfile::Weight::Volume), fraction_(fraction) {}
  void publish(const PriceProfile& p, OutputsOf<TypeId::CompositeProfile>& out) const noexcept {
    const PriceProfile::Range va = p.value_area(fraction_);
    out.set(p.centre(p.poc()), p.centre(va.hi), p.centre(va.lo));
  }

 private:
  double fraction_;
};

}  // namespace

Made make_CompositeProfile(std::size_t n, std::size_t b, double p) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  if (!(p > 0 && p <= 1)) return CoreError::invalid_parameter("value_area_pct must be in (0, 1]");
  return std::make_unique<CompositeProfile>(n, b, p);
}

}  // namespace tarvel
