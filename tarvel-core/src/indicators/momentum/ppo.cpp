// Percentage price oscillator: 100 (fast EMA - slow EMA) / slow EMA of the close; 0 when the slow EMA
// is 0.
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class Ppo final : public SpreadLine<Ppo, EmaSpread::Kind::Percent> {
 public:
  using SpreadLine::SpreadLine;
};

}  // namespace

Made make_Ppo(std::size_t fast, std::size_t slow) {
  if (auto e = check_periods({fast, slow})) return *e;
  return std::make_unique<Ppo>(fast, slow);
}

}  // namespace tarvel
