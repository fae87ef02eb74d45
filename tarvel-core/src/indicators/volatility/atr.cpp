// Average true range: Wilder's smoothing of the true range, seeded with the mean of the first n.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Atr final : public CandleIndicator<Atr> {
 public:
  explicit Atr(std::size_t n) noexcept : atr_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return atr_.push(c); }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    atr_.push_valid_block(c, size, out.values, out.present, [](std::size_t, std::size_t) noexcept {});
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
};

}  // namespace

Made make_Atr(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Atr>(n);
}

}  // namespace tarvel
