// Momentum: the close less the close n bars before it.
#include "tarvel/blocks/delta_window.hpp"

namespace tarvel {
namespace {

class Mom final : public LagIndicator<Mom> {
 public:
  using LagIndicator::LagIndicator;
  static double compare(double x, double past) noexcept { return x - past; }
};

}  // namespace

Made make_Mom(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Mom>(n);
}

}  // namespace tarvel
