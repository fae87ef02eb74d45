// TD D-Wave turning points: the close n bars ago is a wave end when it is strictly the lowest (+1, the
// end of a down wave) or strictly the highest (-1, the end of an up wave) of the 2n + 1 closes around
// it (n before, n after); else 0. Each wave end is reported n bars after it, once the n closes after it
// have been seen. O(n) per bar: the window is scanned.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/window_pivot.hpp"

namespace tarvel {
namespace {

class TdDWave final : public CandleIndicator<TdDWave> {
 public:
  explicit TdDWave(std::size_t n) : closes_(2 * n + 1), n_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    closes_.push(c.close);
    if (!closes_.full()) return std::nullopt;
    if (strictly_lowest_at(closes_, n_)) return 1.0;
    if (strictly_highest_at(closes_, n_)) return -1.0;
    return 0.0;
  }
  std::size_t warmup_period() const noexcept override { return closes_.capacity(); }

 private:
  RingWindow closes_;
  std::size_t n_;
};

}  // namespace

Made make_TdDWave(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TdDWave>(n);
}

}  // namespace tarvel
