// Volume profile of the last n candles over b price bins: the range it spans, price_low = G and
// price_high = H (the histogram itself is the block's, blocks/price_profile.hpp).
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {
namespace {

class VolumeProfile final : public CandleIndicator<VolumeProfile> {
 public:
  VolumeProfile(std::size_t n, std::size_t b) : p_(n, b, PriceProfile::Weight::Volume) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!p_.push(c)) return std::nullopt;
    out_.set(p_.low(), p_.high());
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return p_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  PriceProfile p_;
  OutputsOf<TypeId::VolumeProfile> out_;
};

}  // namespace

Made make_VolumeProfile(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<VolumeProfile>(n, b);
}

}  // namespace tarvel
