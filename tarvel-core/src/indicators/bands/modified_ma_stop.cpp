// Modified moving-average stop: the modified (Wilder) moving average of the closes over n bars as the
// stop line; the direction is +1 while the close is at or above it, -1 below.
#include "bands_common.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class ModifiedMaStop final : public CandleLines<ModifiedMaStop, TypeId::ModifiedMaStop> {
 public:
  explicit ModifiedMaStop(std::size_t n) : mma_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> line = mma_.push(c.close);
    if (!line) return std::nullopt;
    return publish(*line, c.close >= *line ? 1.0 : -1.0);
  }
  std::size_t warmup_period() const noexcept override { return mma_.period(); }

 private:
  WilderAverage mma_;
};

}  // namespace

Made make_ModifiedMaStop(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ModifiedMaStop>(n);
}

}  // namespace tarvel
