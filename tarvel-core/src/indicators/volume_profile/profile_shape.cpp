// Shape of the volume profile of the last n candles over b bins, from where its point of control sits:
// +1 when the POC is in the top third of the bins (index >= b - floor(b/3)), -1 in the bottom third
// (index < floor(b/3)), else 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {
namespace {

class ProfileShape final : public CandleIndicator<ProfileShape> {
 public:
  ProfileShape(std::size_t n, std::size_t b) : p_(n, b, PriceProfile::Weight::Volume) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!p_.push(c)) return std::nullopt;
    const std::size_t poc = p_.poc(), third = p_.bins() / 3;
    if (poc >= p_.bins() - third) return 1.0;
    if (poc < third) return -1.0;
    return 0.0;
  }
  std::size_t warmup_period() const noexcept override { return p_.period(); }

 private:
  PriceProfile p_;
};

}  // namespace

Made make_ProfileShape(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b, 3, "profile shape needs bins >= 3")) return *e;
  return std::make_unique<ProfileShape>(n, b);
}

}  // namespace tarvel
