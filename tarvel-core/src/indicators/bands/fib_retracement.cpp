// Fibonacci retracement of the last swing: levels from the newest pivot B back towards the one before
// it, A, at 0, 23.6, 38.2, 50, 61.8, 78.6 and 100 % of the move.
#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibRetracement final : public FibMember<FibRetracement, TypeId::FibRetracement, 2, 2> {
 public:
  std::optional<double> levels(const SwingTracker& s, double) noexcept {
    return publish_retracements(*this, s.ago(1).price, s.ago(0).price);
  }
};

}  // namespace

Made make_FibRetracement() { return std::make_unique<FibRetracement>(); }

}  // namespace tarvel
