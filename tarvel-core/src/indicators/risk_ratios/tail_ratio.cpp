// Tail ratio of the last n returns: |95th percentile| / |5th percentile| of the window (linear
// interpolation between order statistics); 0 when the 5th percentile is 0.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class TailRatio final : public WindowStatistic<TailRatio, SortedWindow> {
 public:
  explicit TailRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const SortedWindow& w, double) const noexcept {
    return tail_ratio(w);
  }
};

}  // namespace

Made make_TailRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "tail ratio needs period >= 2")) return *e;
  return std::make_unique<TailRatio>(n);
}

}  // namespace tarvel
