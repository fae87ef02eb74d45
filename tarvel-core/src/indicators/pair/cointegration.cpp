// Engle-Granger cointegration test over the last n bars: the close a is regressed on the reference
// close b (with intercept), and an augmented Dickey-Fuller regression without constant is run on the
// residual e: de_t = gamma e_t-1 + sum_j=1..L d_j de_t-j, over the n - 1 - L differences that have L
// lagged differences before them. Outputs the first-step slope (the hedge ratio), the newest residual
// (the spread) and the ADF t-statistic gamma / se(gamma) (statsmodels' adfuller with regression "n" and
// maxlag L without autolag). No value when the reference does not vary over the window, the ADF system is
// singular, or its residuals vanish (a zero standard error). O(n L^2) per bar.
#include <cmath>
#include <memory>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/least_squares.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class Cointegration final : public PairIndicator<Cointegration> {
 public:
  Cointegration(std::size_t n, std::size_t lags)
      : w_(n), lags_(lags), resid_(std::make_unique<double[]>(n)), ls_(n - 1 - lags, lags + 1) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    w_.push(a, b);
    if (!w_.full() || !(w_.var_b() > 0)) return std::nullopt;
    const double beta = hedged_spread(w_, resid_.get()).beta;
    const std::size_t n = w_.size();
    // The residuals about the fitted line: subtracting the mean spread leaves a - alpha - beta b.
    double mean = 0;
    for (std::size_t i = 0; i < n; ++i) mean += resid_[i];
    mean /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) resid_[i] -= mean;
    // Row r is the difference at t = L + 1 + r.
    const std::size_t rows = n - 1 - lags_;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t t = lags_ + 1 + r;
      double* x = ls_.row(r);
      x[0] = resid_[t - 1];
      for (std::size_t j = 1; j <= lags_; ++j) x[j] = resid_[t - j] - resid_[t - j - 1];
      ls_.response(r) = resid_[t] - resid_[t - 1];
    }
    if (!ls_.fit(rows, lags_ + 1, false)) return std::nullopt;
    const double se = ls_.standard_error(0);
    if (!(se > 0) || !std::isfinite(se)) return std::nullopt;
    const double stat = ls_.coef(0) / se;
    if (!std::isfinite(stat)) return std::nullopt;
    out_.set(beta, resid_[n - 1], stat);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return w_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  PairMoments w_;
  std::size_t lags_;
  std::unique_ptr<double[]> resid_;
  LeastSquares ls_;
  OutputsOf<TypeId::Cointegration> out_;
};

}  // namespace

Made make_Cointegration(std::size_t n, std::size_t lags) {
  // 2 L + 4 bars leave the ADF regression (L + 1 coefficients) at least two degrees of freedom.
  if (n < 4 || lags > (n - 4) / 2) return CoreError::invalid_period("cointegration needs period >= 2*adf_lags + 4");
  if (auto e = check_period(n)) return *e;
  if (lags == 0) return CoreError::zero_period();
  // The ADF rows are held for the re-fit: (n - 1 - L) x (L + 1) values, bounded like any window.
  if ((n - 1 - lags) > MAX_PERIOD / (lags + 1)) return CoreError::invalid_period(kMaxPeriodMessage);
  return std::make_unique<Cointegration>(n, lags);
}

}  // namespace tarvel
