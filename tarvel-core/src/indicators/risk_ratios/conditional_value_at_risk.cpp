// Historical conditional value-at-risk (expected shortfall) of the last n returns at confidence c: the mean
// of the sorted returns at positions 0 .. floor((n - 1)(1 - c)), those at or below the value-at-risk
// quantile, reported as the loss max(-mean, 0). O(n) per update at most.
#include <algorithm>
#include <cmath>
#include <span>

#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class ConditionalValueAtRisk final : public WindowStatistic<ConditionalValueAtRisk, SortedWindow> {
 public:
  ConditionalValueAtRisk(std::size_t n, double c) : WindowStatistic(n), c_(c) {}
  double statistic(const SortedWindow& w, double) const noexcept {
    const std::span<const double> s = w.sorted();
    const auto last = static_cast<std::size_t>(std::floor(static_cast<double>(s.size() - 1) * (1.0 - c_)));
    double sum = 0;
    for (std::size_t i = 0; i <= last; ++i) sum += s[i];
    return std::max(-(sum / static_cast<double>(last + 1)), 0.0);
  }

 private:
  double c_;
};

}  // namespace

Made make_ConditionalValueAtRisk(std::size_t n, double c) {
  if (auto e = check_period(n, 2, "conditional value-at-risk needs period >= 2")) return *e;
  if (!(c > 0 && c < 1)) return CoreError::invalid_period("confidence must lie strictly between 0 and 1");
  return std::make_unique<ConditionalValueAtRisk>(n, c);
}

}  // namespace tarvel
