// Aroon up and down over the last n + 1 candles: 100 x the position of the highest high (up) and of
// the lowest low (down) over n, oldest at 0 and newest at n; on ties the newer candle counts.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/aroon.hpp"

namespace tarvel {
namespace {

class Aroon final : public CandleIndicator<Aroon> {
 public:
  explicit Aroon(std::size_t n) : aroon_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto a = aroon_.push(c);
    if (!a) return std::nullopt;
    return publish_finite(out_, a->up, a->down);
  }
  std::size_t warmup_period() const noexcept override { return aroon_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  AroonLines aroon_;
  OutputsOf<TypeId::Aroon> out_;
};

}  // namespace

Made make_Aroon(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Aroon>(n);
}

}  // namespace tarvel
