// Value area of the volume profile of the last n candles over b bins: poc = centre of the busiest bin;
// the value area grows from it, one neighbouring bin at a time (the heavier, the upper on ties), until it
// holds fraction p of the volume; vah = upper edge of its highest bin, val = lower edge of its lowest.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {
namespace {

class ValueArea final : public CandleIndicator<ValueArea> {
 public:
  ValueArea(std::size_t n, std::size_t b, double p) : p_(n, b, PriceProfile::Weight::Volume), p_fraction_(p) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!p_.push(c)) return std::nullopt;
    const PriceProfile::Range va = p_.value_area(p_fraction_);
    out_.set(p_.centre(p_.poc()), p_.edge(va.hi + 1), p_.edge(va.lo));
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return p_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  PriceProfile p_;
  double p_fraction_;
  OutputsOf<TypeId::ValueArea> out_;
};

}  // namespace

Made make_ValueArea(std::size_t n, std::size_t b, double p) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  if (!(p > 0 && p <= 1)) return CoreError::invalid_period("value_area_pct must be in (0, 1]");
  return std::make_unique<ValueArea>(n, b, p);
}

}  // namespace tarvel
