// Composite volume profile of the last n candles over b bins: the point of control and the value area
// holding fraction p of the volume (grown as ValueArea grows it), each given as a bin centre: poc, vah =
// centre of the highest value-area bin, val = centre of the lowest.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {
namespace {

class CompositeProfile final : public CandleIndicator<CompositeProfile> {
 public:
  CompositeProfile(std::size_t n, std::size_t b, double p) : p_(n, b, PriceProfile::Weight::Volume), p_fraction_(p) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!p_.push(c)) return std::nullopt;
    const PriceProfile::Range va = p_.value_area(p_fraction_);
    out_.set(p_.centre(p_.poc()), p_.centre(va.hi), p_.centre(va.lo));
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return p_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  PriceProfile p_;
  double p_fraction_;
  OutputsOf<TypeId::CompositeProfile> out_;
};

}  // namespace

Made make_CompositeProfile(std::size_t n, std::size_t b, double p) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  if (!(p > 0 && p <= 1)) return CoreError::invalid_parameter("value_area_pct must be in (0, 1]");
  return std::make_unique<CompositeProfile>(n, b, p);
}

}  // namespace tarvel
