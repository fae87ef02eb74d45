// Smoothed minus directional movement: Wilder's running sum of -DM over n moves (the plain sum of the first
// n, then S - S / n + dm).
#include "tarvel/blocks/directional_movement.hpp"

namespace tarvel {
namespace {

class MinusDm final : public DirectionalLine<MinusDm, SmoothedDirectionalMovement> {
 public:
  using DirectionalLine::DirectionalLine;
  static double pick(const SmoothedDirectionalMovement::Sums& v) noexcept { return v.minus; }
};

}  // namespace

Made make_MinusDm(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MinusDm>(n);
}

}  // namespace tarvel
