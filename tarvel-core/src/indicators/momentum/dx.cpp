// Directional index: 100 |+DI - -DI| / (+DI + -DI) of Wilder's directional indicators over n; 0 when both
// are 0.
#include "tarvel/blocks/directional_movement.hpp"

namespace tarvel {
namespace {

class Dx final : public DirectionalLine<Dx, DirectionalSystem> {
 public:
  using DirectionalLine::DirectionalLine;
  static double pick(const DirectionalIndex& v) noexcept { return v.dx; }
};

}  // namespace

Made make_Dx(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Dx>(n);
}

}  // namespace tarvel
