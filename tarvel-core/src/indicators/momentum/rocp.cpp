// Rate of change as a fraction: (x - x_n) / x_n, with x_n the close n bars ago; 0 when x_n is 0.
#include "tarvel/blocks/delta_window.hpp"

namespace tarvel {
namespace {

class Rocp final : public LagIndicator<Rocp> {
 public:
  using LagIndicator::LagIndicator;
  static double compare(double x, double past) noexcept { return past == 0 ? 0.0 : (x - past) / past; }
};

}  // namespace

Made make_Rocp(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Rocp>(n);
}

}  // namespace tarvel
