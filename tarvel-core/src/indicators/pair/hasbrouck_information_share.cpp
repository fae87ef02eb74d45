// Hasbrouck's information share of the close's market in the price discovery of the pair, over the
// last n bars. The log prices p = (ln a, ln b) are taken as cointegrated with vector (1, -1); each
// equation of the error-correction model
//   dp_i,t = c_i + alpha_i (p_a - p_b)_t-1 + g_ia dp_a,t-1 + g_ib dp_b,t-1 + e_i,t
// is fitted by least squares over the n bars that have two earlier prices (n + 2 prices). The common
// factor weights are psi = (alpha_b, -alpha_a) (orthogonal to alpha), Omega the residual covariance,
// and the share of a is ([psi F]_a)^2 / (psi Omega psi') with F the Cholesky factor of Omega. That
// share depends on which price comes first in F: the value is the midpoint of the two orderings' shares
// (Baillie et al.), in [0, 1]. Bars whose close or reference close is not positive have no logarithm
// and are skipped like missing bars. No value when a regression is singular, neither price adjusts
// (alpha = 0), or the common-factor variance psi Omega psi' is 0. O(n) per bar.
#include <algorithm>
#include <cmath>
#include <memory>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/least_squares.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class HasbrouckInformationShare final : public PairIndicator<HasbrouckInformationShare> {
 public:
  explicit HasbrouckInformationShare(std::size_t n)
      : logs_(n + 2), ls_(n, 3), ea_(std::make_unique<double[]>(n)) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    if (!(a > 0 && b > 0)) return std::nullopt;
    logs_.push({std::log(a), std::log(b)});
    if (!logs_.full()) return std::nullopt;
    const std::size_t rows = logs_.size() - 2;
    for (std::size_t r = 0; r < rows; ++r) {
      const PairValue& p0 = logs_[r];
      const PairValue& p1 = logs_[r + 1];
      double* x = ls_.row(r);
      x[0] = p1.a - p1.b;
      x[1] = p1.a - p0.a;
      x[2] = p1.b - p0.b;
    }
    // The equation of a, then of b; the regressors stay, the responses change.
    for (std::size_t r = 0; r < rows; ++r) ls_.response(r) = logs_[r + 2].a - logs_[r + 1].a;
    if (!ls_.fit(rows, 3, true)) return std::nullopt;
    const double alpha_a = ls_.coef(0);
    for (std::size_t r = 0; r < rows; ++r) ea_[r] = ls_.residual(r);
    for (std::size_t r = 0; r < rows; ++r) ls_.response(r) = logs_[r + 2].b - logs_[r + 1].b;
    if (!ls_.fit(rows, 3, true)) return std::nullopt;
    const double alpha_b = ls_.coef(0);
    double w_aa = 0, w_bb = 0, w_ab = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      const double eb = ls_.residual(r);
      w_aa += ea_[r] * ea_[r];
      w_bb += eb * eb;
      w_ab += ea_[r] * eb;
    }
    const double psi_a = alpha_b, psi_b = -alpha_a;
    const double total = psi_a * psi_a * w_aa + 2 * psi_a * psi_b * w_ab + psi_b * psi_b * w_bb;
    if (!(total > 0) || !(w_aa > 0) || !(w_bb > 0)) return std::nullopt;
    // a first: F = [[sqrt(w_aa), 0], [w_ab / sqrt(w_aa), ...]]; its first column carries a's share.
    const double first = psi_a * std::sqrt(w_aa) + psi_b * w_ab / std::sqrt(w_aa);
    // a last: a's own factor is the part of w_aa not explained by b.
    const double last = psi_a * std::sqrt(std::max(0.0, w_aa - w_ab * w_ab / w_bb));
    const double share = 0.5 * (first * first + last * last) / total;
    if (!std::isfinite(share)) return std::nullopt;
    return std::clamp(share, 0.0, 1.0);
  }
  std::size_t warmup_period() const noexcept override { return logs_.capacity(); }

 private:
  Ring<PairValue> logs_;
  LeastSquares ls_;
  std::unique_ptr<double[]> ea_;
};

}  // namespace

Made make_HasbrouckInformationShare(std::size_t n) {
  if (auto e = check_period(n, 6, "information share needs period >= 6")) return *e;
  return std::make_unique<HasbrouckInformationShare>(n);
}

}  // namespace tarvel
