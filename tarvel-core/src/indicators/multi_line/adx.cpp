// Wilder's average directional index with the directional indicators it is built from: +DI and -DI
// over Wilder running sums of n moves, and the ADX, the Wilder average of n DX values. First value on
// the 2n-th candle.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/directional_movement.hpp"

namespace tarvel {
namespace {

class Adx final : public CandleIndicator<Adx> {
 public:
  explicit Adx(std::size_t n) noexcept : adx_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto l = adx_.push(c);
    if (!l) return std::nullopt;
    return publish_finite(out_, l->plus_di, l->minus_di, l->adx);
  }
  std::size_t warmup_period() const noexcept override { return adx_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  AverageDirectionalIndex adx_;
  OutputsOf<TypeId::Adx> out_;
};

}  // namespace

Made make_Adx(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Adx>(n);
}

}  // namespace tarvel
