// High- and low-volume nodes of the volume profile of the last n candles over b bins: hvn = centre of
// the busiest bin (the POC), lvn = centre of the lowest bin holding the least volume above 0 (the POC bin
// when no bin holds any volume).
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {
namespace {

class HighLowVolumeNodes final : public CandleIndicator<HighLowVolumeNodes> {
 public:
  HighLowVolumeNodes(std::size_t n, std::size_t b) : p_(n, b, PriceProfile::Weight::Volume) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!p_.push(c)) return std::nullopt;
    const std::size_t poc = p_.poc();
    std::size_t lvn = poc;
    for (std::size_t i = 0; i < p_.bins(); ++i)
      if (p_.weight(i) > 0 && (p_.weight(lvn) <= 0 || p_.weight(i) < p_.weight(lvn))) lvn = i;
    out_.set(p_.centre(poc), p_.centre(lvn));
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return p_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  PriceProfile p_;
  OutputsOf<TypeId::HighLowVolumeNodes> out_;
};

}  // namespace

Made make_HighLowVolumeNodes(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<HighLowVolumeNodes>(n, b);
}

}  // namespace tarvel
