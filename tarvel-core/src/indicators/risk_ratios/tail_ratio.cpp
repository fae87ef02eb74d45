// Tail ratio of the last n returns: |95th percentile| / |5th percentile| of the window (linear
// interpolation between order statistics); 0 when the 5th percentile is 0.
#include "tarvel/blocks/return_window.hpp"

namespace tarvel {
namespace {

class TailRatio final : public WindowRatio<TailRatio, SortedWindow> {
 public:
  explicit TailRatio(std::size_t n) : WindowRatio(n) {}
  double ratio(const SortedWindow& w) const noexcept {
    return tail_ratio(w);
  }
};

}  // namespace

Made make_TailRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "tail ratio needs period >= 2")) return *e;
  return std::make_unique<TailRatio>(n);
}

}  // namespace tarvel
