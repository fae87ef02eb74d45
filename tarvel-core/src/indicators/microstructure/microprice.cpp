// Microprice: the best bid and ask weighted by the size on the opposite side,
// (Qb Pa + Pb Qa) / (Qb + Qa); the mid when both best sizes are 0. Written as Pb + w (Pa - Pb) with
// w = Qb / (Qb + Qa), the same quantity, which keeps the value between the two prices and cannot
// overflow in the products.
#include <cmath>

#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> microprice(const BookView& b) noexcept {
  const Level& bid = b.bids.front();
  const Level& ask = b.asks.front();
  double qb = bid.size, qa = ask.size;
  if (std::isinf(qb + qa)) {
    qb *= 0.5;
    qa *= 0.5;
  }
  if (!(qb + qa > 0)) return finite_value(book_mid(b));
  return finite_value(bid.price + qb / (qb + qa) * (ask.price - bid.price));
}

}  // namespace

Made make_Microprice() { return std::make_unique<BookFormula<microprice>>(); }

}  // namespace tarvel
