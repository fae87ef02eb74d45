// Normalised average true range: the ATR as a percentage of the close (0 at a zero close).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Natr final : public CandleIndicator<Natr> {
 public:
  explicit Natr(std::size_t n) noexcept : atr_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return value(atr_.push(c), c.close); }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    atr_.push_valid_block(c, size, [&](std::size_t i, std::optional<double> atr) noexcept {
      out.put(i, value(atr, c.close[i]));
    });
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  static std::optional<double> value(std::optional<double> atr, double close) noexcept {
    if (!atr) return std::nullopt;
    return close == 0 ? 0.0 : 100 * *atr / close;
  }

  AverageTrueRange atr_;
};

}  // namespace

Made make_Natr(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Natr>(n);
}

}  // namespace tarvel
