// Rate of change as a ratio: x / x_n, with x_n the close n bars ago; 0 when x_n is 0.
#include "tarvel/blocks/delta_window.hpp"

namespace tarvel {
namespace {

class Rocr final : public LagIndicator<Rocr> {
 public:
  using LagIndicator::LagIndicator;
  static double compare(double x, double past) noexcept { return past == 0 ? 0.0 : x / past; }
};

}  // namespace

Made make_Rocr(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Rocr>(n);
}

}  // namespace tarvel
