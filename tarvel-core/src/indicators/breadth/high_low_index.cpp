// High-low index: the mean over the last n bars of the record-high percent 100 NH / (NH + NL), that
// percent taken as 0 when no member makes a new high or low.
#include "tarvel/blocks/breadth.hpp"
#include "tarvel/blocks/rolling_mean.hpp"

namespace tarvel {
namespace {

class HighLowIndex final : public BreadthIndicator<HighLowIndex> {
 public:
  explicit HighLowIndex(std::size_t n) : percents_(n) {}
  std::optional<double> on_cross_section(const CrossSection& cs) noexcept {
    const BreadthTally t = tally(cs);
    const double records = t.new_highs + t.new_lows;
    return percents_.push(records == 0 ? 0.0 : 100 * t.new_highs / records);
  }
  std::size_t warmup_period() const noexcept override { return percents_.period(); }

 private:
  RollingMean percents_;
};

}  // namespace

Made make_HighLowIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<HighLowIndex>(n);
}

}  // namespace tarvel
