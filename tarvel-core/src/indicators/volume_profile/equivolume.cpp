// Equivolume: the bar's shape with its volume as width: height = high - low, and width = volume / mean volume of the
// last n bars (this one included; 0 when that mean is 0).
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/relative_volume.hpp"

namespace tarvel {
namespace {

class Equivolume final : public CandleIndicator<Equivolume> {
 public:
  explicit Equivolume(std::size_t n) : width_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> width = width_.push(c.volume);
    if (!width) return std::nullopt;
    out_.set(c.high - c.low, *width);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return width_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  RelativeVolume width_;
  OutputsOf<TypeId::Equivolume> out_;
};

}  // namespace

Made make_Equivolume(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Equivolume>(n);
}

}  // namespace tarvel
