// McClellan summation index: the running total of the McClellan oscillator from the start of the run.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

class McClellanSummationIndex final : public BreadthIndicator<McClellanSummationIndex> {
 public:
  std::optional<double> on_cross_section(const CrossSection& cs) noexcept {
    total_ += averages_.push(tally(cs));
    return total_;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  McClellanAverages averages_;
  double total_ = 0;
};

}  // namespace

Made make_McClellanSummationIndex() { return std::make_unique<McClellanSummationIndex>(); }

}  // namespace tarvel
