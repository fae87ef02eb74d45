// Fibonacci channel: a base line through pivots A and C of the last three, extended to the current
// bar, and parallels at 61.8, 100 and 161.8 % of B's distance from it.
#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibChannel final : public FibMember<FibChannel, TypeId::FibChannel, 3, 3> {
 public:
  std::optional<double> levels(const SwingTracker& s, double t) noexcept {
    const SwingPivot &a = s.ago(2), &b = s.ago(1), &c = s.ago(0);
    const double slope = (c.price - a.price) / (pivot_index(c) - pivot_index(a));
    const double base = a.price + slope * (t - pivot_index(a));
    const double offset = b.price - (a.price + slope * (pivot_index(b) - pivot_index(a)));
    return publish(base, base + 0.618 * offset, base + offset, base + 1.618 * offset);
  }
};

}  // namespace

Made make_FibChannel() { return std::make_unique<FibChannel>(); }

}  // namespace tarvel
