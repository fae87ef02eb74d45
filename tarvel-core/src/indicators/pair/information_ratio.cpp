// Information ratio of the close against the reference close: the mean active return ra - rb over its
// population standard deviation (the tracking error), per period, not annualised. The window of n bars
// holds n - 1 simple returns of consecutive accepted bars (a return whose previous price is 0 does not
// exist: that bar gives no value and the window does not move). No value when the tracking error is 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class InformationRatio final : public PairIndicator<InformationRatio> {
 public:
  explicit InformationRatio(std::size_t n) : active_(n - 1) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    const std::optional<PairValue> r = returns_.push(a, b);
    if (!r) return std::nullopt;
    active_.push(r->a - r->b);
    if (!active_.full()) return std::nullopt;
    const double sd = active_.stddev();
    if (!(sd > 0)) return std::nullopt;
    return active_.mean() / sd;
  }
  std::size_t warmup_period() const noexcept override { return active_.period() + 1; }

 private:
  PairReturns returns_;
  ShiftedMoments active_;
};

}  // namespace

Made make_InformationRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "information ratio needs period >= 2")) return *e;
  return std::make_unique<InformationRatio>(n);
}

}  // namespace tarvel
