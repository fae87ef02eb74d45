// Fibonacci time zones: bars 1, 2, 3, 5, 8, 13, ... after the newest pivot are zones; on_zone tells
// whether this bar is one, bars_to_next how many bars remain to the next.
#include <cstdint>

#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibTimeZones final : public FibMember<FibTimeZones, TypeId::FibTimeZones, 2, 1> {
 public:
  std::optional<double> levels(const SwingTracker& s, double) noexcept {
    const std::uint64_t e = s.bars() - 1 - s.ago(0).index;
    std::uint64_t a = 1, b = 2;  // consecutive zones; the first above e is the next
    bool on = e == 1;
    while (a <= e) {
      if (b == e) on = true;
      const std::uint64_t next = a + b;
      a = b;
      b = next;
    }
    return publish(on ? 1.0 : 0.0, static_cast<double>(a - e));
  }
};

}  // namespace

Made make_FibTimeZones() { return std::make_unique<FibTimeZones>(); }

}  // namespace tarvel
