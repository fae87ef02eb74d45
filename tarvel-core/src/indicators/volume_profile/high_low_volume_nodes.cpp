// High- and low-volume nodes of the volume profile of the last n candles over b bins: hvn = centre of
// the busiest bin (the POC), lvn = centre of the lowest bin holding the least volume above 0 (the POC bin
// when no bin holds any volume).
#include "profile_indicator.hpp"

namespace tarvel {
namespace {

class HighLowVolumeNodes final : public ProfileIndicator<HighLowVolumeNodes, TypeId::HighLowVolumeNodes> {
 public:
  HighLowVolumeNodes(std::size_t n, std::size_t b) : ProfileIndicator(n, b, PriceProfile::Weight::Volume) {}
  static void publish(const PriceProfile& p, OutputsOf<TypeId::HighLowVolumeNodes>& out) noexcept {
    const std::size_t poc = p.poc();
    std::size_t lvn = poc;
    for (std::size_t i = 0; i < p.bins(); ++i)
      if (p.weight(i) > 0 && (p.weight(lvn) <= 0 || p.weight(i) < p.weight(lvn))) lvn = i;
    out.set(p.centre(poc), p.centre(lvn));
  }
};

}  // namespace

Made make_HighLowVolumeNodes(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<HighLowVolumeNodes>(n, b);
}

}  // namespace tarvel
