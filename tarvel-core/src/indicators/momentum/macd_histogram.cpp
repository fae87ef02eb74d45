// MACD histogram: the MACD line (fast EMA - slow EMA) minus its signal EMA.
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class MacdHistogram final : public SpreadHistogram<MacdHistogram, EmaSpread::Kind::Difference> {
 public:
  using SpreadHistogram::SpreadHistogram;
};

}  // namespace

Made make_MacdHistogram(std::size_t fast, std::size_t slow, std::size_t signal) {
  if (auto e = check_periods({fast, slow, signal})) return *e;
  if (fast >= slow) return CoreError::invalid_period("fast period must be strictly less than slow period");
  return std::make_unique<MacdHistogram>(fast, slow, signal);
}

}  // namespace tarvel
