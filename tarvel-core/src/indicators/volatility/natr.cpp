// Normalised average true range: the ATR as a percentage of the close (0 at a zero close).
#include <bit>
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Natr final : public CandleIndicator<Natr> {
 public:
  explicit Natr(std::size_t n) noexcept : atr_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return value(atr_.push(c), c.close); }
  // The ratio over each stretch of averages once it is written, in a loop of its own that vectorises:
  // the division stays off the chain of the smoothing, and a zero close clears the bits of its ratio.
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    double* const values = out.values;
    atr_.push_valid_block(c, size, values, out.present, [&](std::size_t from, std::size_t to) noexcept {
      for (std::size_t i = from; i < to; ++i) {
        const double ratio = 100 * values[i] / c.close[i];
        const std::uint64_t keep = std::uint64_t{0} - static_cast<std::uint64_t>(c.close[i] != 0);
        values[i] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(ratio) & keep);
      }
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
