// Quoted spread: the best ask minus the best bid, relative to the mid, in basis points.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> quoted_spread(const BookView& b) noexcept {
  return finite_value((b.asks.front().price - b.bids.front().price) / book_mid(b) * 10000);
}

}  // namespace

Made make_QuotedSpread() { return std::make_unique<BookFormula<quoted_spread>>(); }

}  // namespace tarvel
