// Profit factor of the last n returns: the sum of the positive returns over the absolute sum of the
// negative ones; 0 when there is no negative return.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class ProfitFactor final : public WindowStatistic<ProfitFactor, ReturnWindow> {
 public:
  explicit ProfitFactor(std::size_t n) : WindowStatistic(n) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    return risk_ratio(w.above(), w.below());
  }
};

}  // namespace

Made make_ProfitFactor(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ProfitFactor>(n);
}

}  // namespace tarvel
