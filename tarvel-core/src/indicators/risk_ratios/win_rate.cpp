// Win rate of the last n returns: the share (a fraction) of returns strictly above 0.
#include "tarvel/blocks/return_window.hpp"

namespace tarvel {
namespace {

class WinRate final : public WindowRatio<WinRate, ReturnWindow> {
 public:
  explicit WinRate(std::size_t n) : WindowRatio(n) {}
  double ratio(const ReturnWindow& w) const noexcept {
    return static_cast<double>(w.ups()) / static_cast<double>(w.period());
  }
};

}  // namespace

Made make_WinRate(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<WinRate>(n);
}

}  // namespace tarvel
