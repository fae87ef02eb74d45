// Fibonacci arcs: around pivot B, arcs at 38.2, 50 and 61.8 % of the swing A -> B, in bars scaled by
// the swing's length; the arcs close (reach B's price) one swing length after B.
#include <algorithm>
#include <cmath>

#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibArcs final : public FibMember<FibArcs, TypeId::FibArcs, 2, 2> {
 public:
  std::optional<double> levels(const SwingTracker& s, double t) noexcept {
    const SwingPivot &a = s.ago(1), &b = s.ago(0);
    const double u = (t - pivot_index(b)) / (pivot_index(b) - pivot_index(a));
    const double d = (a.price - b.price) * std::sqrt(std::max(1 - u * u, 0.0));
    return publish(b.price + 0.382 * d, b.price + 0.5 * d, b.price + 0.618 * d);
  }
};

}  // namespace

Made make_FibArcs() { return std::make_unique<FibArcs>(); }

}  // namespace tarvel
