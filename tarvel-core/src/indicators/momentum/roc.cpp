// Rate of change in percent: 100 (x - x_n) / x_n, with x_n the close n bars ago; 0 when x_n is 0.
#include "tarvel/blocks/delta_window.hpp"

namespace tarvel {
namespace {

class Roc final : public LagIndicator<Roc> {
 public:
  using LagIndicator::LagIndicator;
  static double compare(double x, double past) noexcept { return percent_change(x, past); }
};

}  // namespace

Made make_Roc(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Roc>(n);
}

}  // namespace tarvel
