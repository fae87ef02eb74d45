// Fibonacci confluence: the 38.2, 50 and 61.8 % retracements of every leg between the last six pivots;
// each level gathers the levels within 3 % of it, and the largest gathering (the later on ties) gives
// the price (its mean) and the strength (its size).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "fib_member.hpp"

namespace tarvel {
namespace {

class FibConfluence final : public FibMember<FibConfluence, TypeId::FibConfluence, 6, 3> {
 public:
  std::optional<double> levels(const SwingTracker& s, double) noexcept {
    std::array<double, 15> v{};
    std::size_t n = 0;
    for (std::size_t k = 1; k < s.size(); ++k)
      for (double r : {0.382, 0.5, 0.618}) v[n++] = s[k].price + r * (s[k - 1].price - s[k].price);
    std::size_t best_size = 0;
    double best_sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t size = 0;
      double sum = 0;
      for (std::size_t j = 0; j < n; ++j) {
        const double scale = std::max({std::fabs(v[j]), std::fabs(v[i]), std::numeric_limits<double>::min()});
        if (std::fabs(v[j] - v[i]) <= 0.03 * scale) {
          ++size;
          sum += v[j];
        }
      }
      if (size >= best_size) {
        best_size = size;
        best_sum = sum;
      }
    }
    return publish(best_sum / static_cast<double>(best_size), static_cast<double>(best_size));
  }
};

}  // namespace

Made make_FibConfluence() { return std::make_unique<FibConfluence>(); }

}  // namespace tarvel
