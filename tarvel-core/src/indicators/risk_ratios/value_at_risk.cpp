// Historical value-at-risk of the last n returns at confidence c: the (1 - c) quantile q of the sorted
// window, interpolated at position (n - 1)(1 - c), reported as the loss max(-q, 0).
#include <algorithm>

#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class ValueAtRisk final : public WindowStatistic<ValueAtRisk, SortedWindow> {
 public:
  ValueAtRisk(std::size_t n, double c) : WindowStatistic(n), c_(c) {}
  double statistic(const SortedWindow& w, double) const noexcept {
    return std::max(-w.quantile(1.0 - c_), 0.0);
  }

 private:
  double c_;
};

}  // namespace

Made make_ValueAtRisk(std::size_t n, double c) {
  if (auto e = check_period(n, 2, "value-at-risk needs period >= 2")) return *e;
  if (!(c > 0 && c < 1)) return CoreError::invalid_period("confidence must lie strictly between 0 and 1");
  return std::make_unique<ValueAtRisk>(n, c);
}

}  // namespace tarvel
