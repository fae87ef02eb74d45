// Zweig's breadth thrust: the exponential average over n bars (alpha 2 / (n + 1), seeded with the mean of
// the first n values) of the share of advancers among the movers, A / (A + D), dividing by 1 when
// nothing moves.
#include "tarvel/blocks/breadth.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class BreadthThrust final : public BreadthIndicator<BreadthThrust> {
 public:
  explicit BreadthThrust(std::size_t n) : average_(n) {}
  std::optional<double> on_cross_section(const CrossSection& cs) noexcept {
    const BreadthTally t = tally(cs);
    return average_.push(over_or_one(t.advancers, t.advancers + t.decliners));
  }
  std::size_t warmup_period() const noexcept override { return average_.period(); }

 private:
  SeededEma average_;
};

}  // namespace

Made make_BreadthThrust(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<BreadthThrust>(n);
}

}  // namespace tarvel
