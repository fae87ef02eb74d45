// Whole-book imbalance: (B - A) / (B + A) with B and A the sizes summed over every bid and every ask
// level; 0 when the book holds no size. O(levels) per bar.
#include <cstddef>
#include <limits>

#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> full_imbalance(const BookView& b) noexcept {
  return depth_imbalance(b, std::numeric_limits<std::size_t>::max());
}

}  // namespace

Made make_OrderBookImbalanceFull() { return std::make_unique<BookFormula<full_imbalance>>(); }

}  // namespace tarvel
