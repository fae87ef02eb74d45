// Golden pocket: the zone between the 61.8 % and 65 % retracements of the last swing.
#include <algorithm>

#include "fib_member.hpp"

namespace tarvel {
namespace {

class GoldenPocket final : public FibMember<GoldenPocket, TypeId::GoldenPocket, 2, 2> {
 public:
  std::optional<double> levels(const SwingTracker& s, double) noexcept {
    const double pa = s.ago(1).price, pb = s.ago(0).price;
    const double a = pb + 0.618 * (pa - pb), b = pb + 0.65 * (pa - pb);
    const double low = std::min(a, b), high = std::max(a, b);
    return publish(low, safe_mid(low, high), high);
  }
};

}  // namespace

Made make_GoldenPocket() { return std::make_unique<GoldenPocket>(); }

}  // namespace tarvel
