// Schwager's gain-to-pain ratio of the last n returns: the sum of the returns over the absolute sum of the
// negative ones; 0 when there is no negative return.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class GainToPainRatio final : public WindowStatistic<GainToPainRatio, ReturnWindow> {
 public:
  explicit GainToPainRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    return risk_ratio(w.above() - w.below(), w.below());
  }
};

}  // namespace

Made make_GainToPainRatio(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<GainToPainRatio>(n);
}

}  // namespace tarvel
