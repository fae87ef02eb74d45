// Z-score of a hedged log spread: beta is the least-squares slope of ln a on ln b over the last p bars,
// the spread s = ln a - beta ln b enters a window of z values, and the value is (s - mean) / sd over it
// (population sd; 0 when the spread window is constant). Bars whose close or reference close is not
// positive have no logarithm and are skipped like missing bars.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class PairSpreadZScore final : public PairIndicator<PairSpreadZScore> {
 public:
  PairSpreadZScore(std::size_t p, std::size_t z) : logs_(p), spread_(z) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    if (!(a > 0 && b > 0)) return std::nullopt;
    const double la = std::log(a), lb = std::log(b);
    logs_.push(la, lb);
    if (!logs_.full()) return std::nullopt;
    const double s = la - logs_.slope() * lb;
    spread_.push(s);
    if (!spread_.full()) return std::nullopt;
    const double sd = spread_.stddev();
    return sd > 0 ? (s - spread_.mean()) / sd : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return logs_.period() + spread_.period() - 1; }

 private:
  PairMoments logs_;
  ShiftedMoments spread_;
};

}  // namespace

Made make_PairSpreadZScore(std::size_t p, std::size_t z) {
  if (auto e = check_period(p, 2, "pair spread z-score needs beta_period >= 2")) return *e;
  if (auto e = check_period(z, 2, "pair spread z-score needs z_period >= 2")) return *e;
  return std::make_unique<PairSpreadZScore>(p, z);
}

}  // namespace tarvel
