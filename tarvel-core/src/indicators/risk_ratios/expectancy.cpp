// Expectancy of the last n returns: win rate x average win - loss rate x average loss, the rates over all n
// returns (which is the mean return, computed from the two sides).
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class Expectancy final : public WindowStatistic<Expectancy, ReturnWindow> {
 public:
  explicit Expectancy(std::size_t n) : WindowStatistic(n) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    return (w.above() - w.below()) / static_cast<double>(w.period());
  }
};

}  // namespace

Made make_Expectancy(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Expectancy>(n);
}

}  // namespace tarvel
