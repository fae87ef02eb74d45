// Fibonacci fan: from pivot A, lines through the 38.2, 50 and 61.8 % retracements of the swing A -> B
// taken at B's bar, extended to the current bar.
#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibFan final : public FibMember<FibFan, TypeId::FibFan, 2, 2> {
 public:
  std::optional<double> levels(const SwingTracker& s, double t) noexcept {
    const SwingPivot &a = s.ago(1), &b = s.ago(0);
    const double u = (t - pivot_index(a)) / (pivot_index(b) - pivot_index(a));
    const double d = (b.price - a.price) * u;
    return publish(a.price + 0.618 * d, a.price + 0.5 * d, a.price + 0.382 * d);
  }
};

}  // namespace

Made make_FibFan() { return std::make_unique<FibFan>(); }

}  // namespace tarvel
