// Smoothed moving average (Wilder's smoothing): seeded with the mean of the first n closes, then
// (value (n - 1) + x) / n.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class Smma final : public CloseIndicator<Smma> {
 public:
  explicit Smma(std::size_t n) : avg_(n) {}
  std::optional<double> on_close(double x) noexcept { return avg_.push(x); }
  std::size_t warmup_period() const noexcept override { return avg_.period(); }

 private:
  DividedWilderAverage avg_;  // a product, a sum and a division, each rounded
};

}  // namespace

Made make_Smma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Smma>(n);
}

}  // namespace tarvel
