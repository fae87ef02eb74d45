// Lead-lag cross-correlation of the close a and the reference close b: for every lag k in -m .. m, the
// Pearson correlation over w bars of a_t with b_t-k (k > 0: the reference leads by k bars; k < 0: the
// close leads by |k|). The value is the correlation of largest magnitude (ties: the smaller |k|, then
// the reference leading); 0 for a lag where either side does not vary. O(w m) per bar.
#include <algorithm>
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class LeadLagCrossCorrelation final : public PairIndicator<LeadLagCrossCorrelation> {
 public:
  LeadLagCrossCorrelation(std::size_t w, std::size_t m) : ring_(w + m), w_(w), m_(m) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    ring_.push({a, b});
    if (!ring_.full()) return std::nullopt;
    double best = correlation(0, 0);
    for (std::size_t k = 1; k <= m_; ++k) {
      const double lead_b = correlation(0, k), lead_a = correlation(k, 0);
      if (std::fabs(lead_b) > std::fabs(best)) best = lead_b;
      if (std::fabs(lead_a) > std::fabs(best)) best = lead_a;
    }
    out_.set(best);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return ring_.capacity(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  // Correlation of a and b over w bars, a ending da bars ago and b ending db bars ago.
  double correlation(std::size_t da, std::size_t db) const noexcept {
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < w_; ++i) {
      ma += ring_.ago(da + i).a;
      mb += ring_.ago(db + i).b;
    }
    ma /= static_cast<double>(w_);
    mb /= static_cast<double>(w_);
    double saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < w_; ++i) {
      const double x = ring_.ago(da + i).a - ma, y = ring_.ago(db + i).b - mb;
      saa += x * x;
      sbb += y * y;
      sab += x * y;
    }
    const double d = saa * sbb;
    return d > 0 && std::isfinite(d) ? std::clamp(sab / std::sqrt(d), -1.0, 1.0) : 0.0;
  }

  Ring<PairValue> ring_;
  std::size_t w_, m_;
  OutputsOf<TypeId::LeadLagCrossCorrelation> out_;
};

}  // namespace

Made make_LeadLagCrossCorrelation(std::size_t w, std::size_t m) {
  if (m < 1) return CoreError::invalid_period("lead-lag cross-correlation needs max_lag >= 1");
  if (auto e = check_period(w, 2, "lead-lag cross-correlation needs window >= 2")) return *e;
  if (auto e = check_period(m)) return *e;
  return std::make_unique<LeadLagCrossCorrelation>(w, m);
}

}  // namespace tarvel
