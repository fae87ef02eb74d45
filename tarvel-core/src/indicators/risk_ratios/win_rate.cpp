// Win rate of the last n returns: the share (a fraction) of returns strictly above 0.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class WinRate final : public WindowStatistic<WinRate, ReturnWindow> {
 public:
  explicit WinRate(std::size_t n) : WindowStatistic(n) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    return static_cast<double>(w.ups()) / static_cast<double>(w.period());
  }
};

}  // namespace

Made make_WinRate(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<WinRate>(n);
}

}  // namespace tarvel
