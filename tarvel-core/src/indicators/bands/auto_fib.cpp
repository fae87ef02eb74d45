// Automatic Fibonacci retracement: among the legs between the last six pivots, the retracement levels
// of the one with the largest absolute move (the later leg on equal moves).
#include <cmath>

#include "fib_member.hpp"

namespace tarvel {
namespace {

class AutoFib final : public FibMember<AutoFib, TypeId::AutoFib, 6, 2> {
 public:
  std::optional<double> levels(const SwingTracker& s, double) noexcept {
    std::size_t best = 1;
    for (std::size_t k = 1; k < s.size(); ++k)
      if (std::fabs(s[k].price - s[k - 1].price) >= std::fabs(s[best].price - s[best - 1].price)) best = k;
    return publish_retracements(*this, s[best - 1].price, s[best].price);
  }
};

}  // namespace

Made make_AutoFib() { return std::make_unique<AutoFib>(); }

}  // namespace tarvel
