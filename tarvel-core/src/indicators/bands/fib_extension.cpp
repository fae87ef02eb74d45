// Fibonacci extensions of the last swing A -> B: A + r (B - A) for r = 1.272, 1.414, 1.618, 2, 2.618.
#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibExtension final : public FibMember<FibExtension, TypeId::FibExtension, 2, 2> {
 public:
  std::optional<double> levels(const SwingTracker& s, double) noexcept {
    const double pa = s.ago(1).price, d = s.ago(0).price - pa;
    return publish(pa + 1.272 * d, pa + 1.414 * d, pa + 1.618 * d, pa + 2 * d, pa + 2.618 * d);
  }
};

}  // namespace

Made make_FibExtension() { return std::make_unique<FibExtension>(); }

}  // namespace tarvel
