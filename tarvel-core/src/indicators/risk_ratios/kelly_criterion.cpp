// Kelly fraction of the last n returns in Thorp's continuous form: mean / sample variance; 0 over a window
// without variance.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class KellyCriterion final : public WindowStatistic<KellyCriterion, ReturnWindow> {
 public:
  explicit KellyCriterion(std::size_t n) : WindowStatistic(n) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    return risk_ratio(w.mean(), w.sample_variance());
  }
};

}  // namespace

Made make_KellyCriterion(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<KellyCriterion>(n);
}

}  // namespace tarvel
