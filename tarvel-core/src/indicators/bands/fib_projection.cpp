// Fibonacci projection: the move A -> B of the last three pivots A, B, C repeated from C at 61.8, 100,
// 161.8 and 261.8 %.
#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibProjection final : public FibMember<FibProjection, TypeId::FibProjection, 3, 3> {
 public:
  std::optional<double> levels(const SwingTracker& s, double) noexcept {
    const double pc = s.ago(0).price, d = s.ago(1).price - s.ago(2).price;
    return publish(pc + 0.618 * d, pc + d, pc + 1.618 * d, pc + 2.618 * d);
  }
};

}  // namespace

Made make_FibProjection() { return std::make_unique<FibProjection>(); }

}  // namespace tarvel
