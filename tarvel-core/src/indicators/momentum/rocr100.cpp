// Rate of change as a ratio in percent: 100 x / x_n, with x_n the close n bars ago; 0 when x_n is 0.
#include "tarvel/blocks/delta_window.hpp"

namespace tarvel {
namespace {

class Rocr100 final : public LagIndicator<Rocr100> {
 public:
  using LagIndicator::LagIndicator;
  static double compare(double x, double past) noexcept { return past == 0 ? 0.0 : 100 * x / past; }
};

}  // namespace

Made make_Rocr100(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Rocr100>(n);
}

}  // namespace tarvel
