// Exponential Hull moving average: Hull's construction with seeded EMAs in place of the WMAs.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hull_average.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class Ehma final : public CloseIndicator<Ehma> {
 public:
  explicit Ehma(std::size_t n) : hull_(n) {}
  std::optional<double> on_close(double x) noexcept { return hull_.push(x); }
  std::size_t warmup_period() const noexcept override { return hull_.warmup(); }

 private:
  HullAverage<SeededEma> hull_;
};

}  // namespace

Made make_Ehma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Ehma>(n);
}

}  // namespace tarvel
