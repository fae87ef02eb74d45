// Kendall's tau-b of the close and the reference close over the last n bars: (concordant - discordant)
// / sqrt((pairs - ties in a) (pairs - ties in b)) over all pairs of bars; 0 when either series is
// constant over the window. O(n^2) per bar.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class KendallTau final : public PairIndicator<KendallTau> {
 public:
  explicit KendallTau(std::size_t n) : ring_(n) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    ring_.push({a, b});
    if (!ring_.full()) return std::nullopt;
    const std::size_t n = ring_.size();
    double s = 0, untied_a = 0, untied_b = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const PairValue& p = ring_[i];
      for (std::size_t j = i + 1; j < n; ++j) {
        const PairValue& q = ring_[j];
        const int da = (q.a > p.a) - (q.a < p.a), db = (q.b > p.b) - (q.b < p.b);
        s += da * db;
        untied_a += da != 0;
        untied_b += db != 0;
      }
    }
    if (!(untied_a > 0 && untied_b > 0)) return 0.0;
    return std::clamp(s / std::sqrt(untied_a * untied_b), -1.0, 1.0);
  }
  std::size_t warmup_period() const noexcept override { return ring_.capacity(); }

 private:
  Ring<PairValue> ring_;
};

}  // namespace

Made make_KendallTau(std::size_t n) {
  if (auto e = check_period(n, 2, "Kendall tau needs period >= 2")) return *e;
  return std::make_unique<KendallTau>(n);
}

}  // namespace tarvel
