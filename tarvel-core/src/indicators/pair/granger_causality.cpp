// Granger causality of the reference close b for the close a over the last n bars: the F statistic of
// adding L lags of b to the regression of a on a constant and its own L lags, over the n - L bars that
// have L lags before them: ((RSS_restricted - RSS_full) / L) / (RSS_full / (n - 3L - 1)), statsmodels'
// grangercausalitytests "ssr_ftest" on the values as delivered (price levels). Large values reject
// "b does not Granger-cause a". No value when either regression is singular or the full regression fits
// exactly (its residuals within 1e-9 of the largest |a|, the rounding of the prices). O(n L^2) per bar.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/least_squares.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class GrangerCausality final : public PairIndicator<GrangerCausality> {
 public:
  GrangerCausality(std::size_t n, std::size_t lags) : ring_(n), lags_(lags), ls_(n - lags, 2 * lags) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    ring_.push({a, b});
    if (!ring_.full()) return std::nullopt;
    const std::size_t rows = ring_.size() - lags_;
    fill(rows, false);
    if (!ls_.fit(rows, lags_, true)) return std::nullopt;
    const double restricted = ls_.rss();
    fill(rows, true);
    if (!ls_.fit(rows, 2 * lags_, true)) return std::nullopt;
    const double full = ls_.rss();
    // Residuals within the rounding of the prices (1e-9 of the largest |a|) are an exact fit.
    double scale = 0;
    ring_.for_each([&](const PairValue& p) { scale = std::max(scale, std::fabs(p.a)); });
    if (!(full > static_cast<double>(rows) * (1e-9 * scale) * (1e-9 * scale))) return std::nullopt;
    const double f = std::max(0.0, restricted - full) / static_cast<double>(lags_) /
                     (full / static_cast<double>(ls_.residual_dof()));
    if (!std::isfinite(f)) return std::nullopt;
    return f;
  }
  std::size_t warmup_period() const noexcept override { return ring_.capacity(); }

 private:
  void fill(std::size_t rows, bool with_b) noexcept {
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t t = lags_ + r;
      double* x = ls_.row(r);
      for (std::size_t j = 1; j <= lags_; ++j) {
        x[j - 1] = ring_[t - j].a;
        if (with_b) x[lags_ + j - 1] = ring_[t - j].b;
      }
      ls_.response(r) = ring_[t].a;
    }
  }

  Ring<PairValue> ring_;
  std::size_t lags_;
  LeastSquares ls_;
};

}  // namespace

Made make_GrangerCausality(std::size_t n, std::size_t lags) {
  if (lags < 1) return CoreError::invalid_period("granger causality needs lag >= 1");
  if (n < 5 || lags > (n - 2) / 3) return CoreError::invalid_period("granger causality needs period >= 3*lag + 2");
  if (auto e = check_period(n)) return *e;
  // The regression rows are held for the re-fit: (n - L) x 2L values, bounded like any window.
  if ((n - lags) > MAX_PERIOD / (2 * lags)) return CoreError::invalid_period(kMaxPeriodMessage);
  return std::make_unique<GrangerCausality>(n, lags);
}

}  // namespace tarvel
