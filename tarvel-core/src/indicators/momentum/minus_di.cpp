// Minus directional indicator: 100 x the smoothed -DM over the smoothed true range (Wilder running sums
// over n moves); 0 when the true-range sum is 0.
#include "tarvel/blocks/directional_movement.hpp"

namespace tarvel {
namespace {

class MinusDi final : public DirectionalLine<MinusDi, DirectionalSystem> {
 public:
  using DirectionalLine::DirectionalLine;
  static double pick(const DirectionalIndex& v) noexcept { return v.minus_di; }
};

}  // namespace

Made make_MinusDi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MinusDi>(n);
}

}  // namespace tarvel
