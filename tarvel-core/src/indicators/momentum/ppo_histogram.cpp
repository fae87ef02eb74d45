// PPO histogram: the percentage price oscillator minus its signal EMA.
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class PpoHistogram final : public SpreadHistogram<PpoHistogram, EmaSpread::Kind::Percent> {
 public:
  using SpreadHistogram::SpreadHistogram;
};

}  // namespace

Made make_PpoHistogram(std::size_t fast, std::size_t slow, std::size_t signal) {
  if (auto e = check_periods({fast, slow, signal})) return *e;
  if (fast >= slow) return CoreError::invalid_period("PPO fast period must be < slow period");
  return std::make_unique<PpoHistogram>(fast, slow, signal);
}

}  // namespace tarvel
