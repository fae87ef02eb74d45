// McClellan oscillator: the difference between a fast (0.1) and a slow (0.05) exponential average of the
// ratio-adjusted net advances (A - D) / (A + D) x 1000, both starting at the first bar's value.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

class McClellanOscillator final : public BreadthIndicator<McClellanOscillator> {
 public:
  std::optional<double> on_cross_section(const CrossSection& cs) noexcept { return averages_.push(tally(cs)); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  McClellanAverages averages_;
};

}  // namespace

Made make_McClellanOscillator() { return std::make_unique<McClellanOscillator>(); }

}  // namespace tarvel
