// Hull moving average: WMA of length round(sqrt n) over 2 WMA(n / 2) - WMA(n).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hull_average.hpp"
#include "tarvel/blocks/weighted_window.hpp"

namespace tarvel {
namespace {

class Hma final : public CloseIndicator<Hma> {
 public:
  explicit Hma(std::size_t n) : hull_(n) {}
  std::optional<double> on_close(double x) noexcept { return hull_.push(x); }
  std::size_t warmup_period() const noexcept override { return hull_.warmup(); }

 private:
  HullAverage<WeightedWindow> hull_;
};

}  // namespace

Made make_Hma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Hma>(n);
}

}  // namespace tarvel
