// Value area of the volume profile of the last n candles over b bins: poc = centre of the busiest bin;
// the value area grows from it, one neighbouring bin at a time (the heavier, the upper on ties), until it
// holds fraction p of the volume; vah = upper edge of its highest bin, val = lower edge of its lowest.
#include "profile_indicator.hpp"

namespace tarvel {
namespace {

class ValueArea final : public ProfileIndicator<ValueArea, TypeId::ValueArea> {
 public:
  ValueArea(std::size_t n, std::size_t b, double fraction)
      : ProfileIndicator(n, b, PriceProfile::Weight::Volume), fraction_(fraction) {}
  void publish(const PriceProfile& p, OutputsOf<TypeId::ValueArea>& out) const noexcept {
    const PriceProfile::Range va = p.value_area(fraction_);
    out.set(p.centre(p.poc()), p.edge(va.hi + 1), p.edge(va.lo));
  }

 private:
  double fraction_;
};

}  // namespace

Made make_ValueArea(std::size_t n, std::size_t b, double p) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  if (!(p > 0 && p <= 1)) return CoreError::invalid_period("value_area_pct must be in (0, 1]");
  return std::make_unique<ValueArea>(n, b, p);
}

}  // namespace tarvel
