// Spearman rank correlation of the close and the reference close over the last n bars: the Pearson
// correlation of their ranks, tied values sharing their average rank; 0 when either series is
// constant over the window. O(n log n) per bar (two sorts of the window into buffers sized at
// construction).
#include <algorithm>
#include <cmath>
#include <memory>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class SpearmanCorrelation final : public PairIndicator<SpearmanCorrelation> {
 public:
  explicit SpearmanCorrelation(std::size_t n)
      : ring_(n), order_(std::make_unique<std::size_t[]>(n)), ra_(std::make_unique<double[]>(n)),
        rb_(std::make_unique<double[]>(n)) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    ring_.push({a, b});
    if (!ring_.full()) return std::nullopt;
    rank([](const PairValue& p) { return p.a; }, ra_.get());
    rank([](const PairValue& p) { return p.b; }, rb_.get());
    const std::size_t n = ring_.size();
    const double mean = (static_cast<double>(n) + 1) / 2;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double da = ra_[i] - mean, db = rb_[i] - mean;
      sab += da * db;
      saa += da * da;
      sbb += db * db;
    }
    if (!(saa > 0 && sbb > 0)) return 0.0;
    return std::clamp(sab / std::sqrt(saa * sbb), -1.0, 1.0);
  }
  std::size_t warmup_period() const noexcept override { return ring_.capacity(); }

 private:
  // Ranks 1..n of the window's values (oldest first), ties averaged.
  template <class Key>
  void rank(Key key, double* out) noexcept {
    const std::size_t n = ring_.size();
    for (std::size_t i = 0; i < n; ++i) order_[i] = i;
    std::sort(order_.get(), order_.get() + n,
              [&](std::size_t i, std::size_t j) { return key(ring_[i]) < key(ring_[j]); });
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && key(ring_[order_[j]]) == key(ring_[order_[i]])) ++j;
      const double r = (static_cast<double>(i + j) + 1) / 2;  // average of ranks i+1 .. j
      for (std::size_t k = i; k < j; ++k) out[order_[k]] = r;
      i = j;
    }
  }

  Ring<PairValue> ring_;
  std::unique_ptr<std::size_t[]> order_;
  std::unique_ptr<double[]> ra_, rb_;
};

}  // namespace

Made make_SpearmanCorrelation(std::size_t n) {
  if (auto e = check_period(n, 2, "spearman correlation needs period >= 2")) return *e;
  return std::make_unique<SpearmanCorrelation>(n);
}

}  // namespace tarvel
