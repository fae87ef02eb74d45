// Absolute price oscillator: the fast EMA of the close minus the slow EMA, both seeded with the mean
// of their first inputs.
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class Apo final : public SpreadLine<Apo, EmaSpread::Kind::Difference> {
 public:
  using SpreadLine::SpreadLine;
};

}  // namespace

Made make_Apo(std::size_t fast, std::size_t slow) {
  if (auto e = check_periods({fast, slow})) return *e;
  return std::make_unique<Apo>(fast, slow);
}

}  // namespace tarvel
