// CandleVolume: the bar's shape with its volume as width: body = close - open, and width = volume / mean volume of the
// last n bars (this one included; 0 when that mean is 0).
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/relative_volume.hpp"

namespace tarvel {
namespace {

class CandleVolume final : public CandleIndicator<CandleVolume> {
 public:
  explicit CandleVolume(std::size_t n) : width_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> width = width_.push(c.volume);
    if (!width) return std::nullopt;
    out_.set(c.close - c.open, *width);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return width_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  RelativeVolume width_;
  OutputsOf<TypeId::CandleVolume> out_;
};

}  // namespace

Made make_CandleVolume(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<CandleVolume>(n);
}

}  // namespace tarvel
