// Ordinary least squares over a window by the normal equations, for the members that re-fit a small
// regression on every bar (Cointegration's ADF step, GrangerCausality, HasbrouckInformationShare). The
// caller writes the rows into buffers allocated at construction and calls fit(). With an intercept the
// columns and the response are centred on their means first (the intercept then follows from the
// means), which keeps price-level regressors from squaring a large condition number. The system is
// solved by a Cholesky factorisation; a pivot that falls to 1e-12 of its column's own sum of squares
// or below means the columns are (numerically) dependent, and fit() reports failure.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>

namespace tarvel {

class LeastSquares {
 public:
  LeastSquares(std::size_t max_rows, std::size_t max_cols)
      : max_rows_(max_rows), max_cols_(max_cols), x_(std::make_unique<double[]>(max_rows * max_cols)),
        y_(std::make_unique<double[]>(max_rows)), l_(std::make_unique<double[]>(max_cols * max_cols)),
        coef_(std::make_unique<double[]>(max_cols)), mean_(std::make_unique<double[]>(max_cols + 1)),
        work_(std::make_unique<double[]>(max_cols)) {}

  // Row i of the regressors (cols values) and its response; i < max_rows, cols <= max_cols.
  double* row(std::size_t i) noexcept { return x_.get() + i * max_cols_; }
  double& response(std::size_t i) noexcept { return y_[i]; }

  // Fits y on the first `cols` regressors of the first `rows` rows (plus an intercept when asked).
  // False when the system is singular or there are no residual degrees of freedom.
  bool fit(std::size_t rows, std::size_t cols, bool intercept) noexcept {
    rows_ = rows;
    cols_ = cols;
    intercept_ = intercept;
    const std::size_t params = cols + (intercept ? 1 : 0);
    if (rows <= params) return false;
    for (std::size_t j = 0; j <= cols; ++j) mean_[j] = 0;
    if (intercept) {
      for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) mean_[j] += row(i)[j];
        mean_[cols] += y_[i];
      }
      for (std::size_t j = 0; j <= cols; ++j) mean_[j] /= static_cast<double>(rows);
    }
    // Lower triangle of X'X and X'y, centred.
    for (std::size_t j = 0; j < cols; ++j) {
      for (std::size_t k = 0; k <= j; ++k) {
        double s = 0;
        for (std::size_t i = 0; i < rows; ++i) s += (row(i)[j] - mean_[j]) * (row(i)[k] - mean_[k]);
        l_[j * max_cols_ + k] = s;
      }
      double s = 0;
      for (std::size_t i = 0; i < rows; ++i) s += (row(i)[j] - mean_[j]) * (y_[i] - mean_[cols]);
      coef_[j] = s;
    }
    // Cholesky in place: L L' = X'X.
    for (std::size_t j = 0; j < cols; ++j) {
      const double own = l_[j * max_cols_ + j];
      double d = own;
      for (std::size_t k = 0; k < j; ++k) d -= l_[j * max_cols_ + k] * l_[j * max_cols_ + k];
      if (!(d > 1e-12 * own) || !std::isfinite(d)) return false;
      const double r = std::sqrt(d);
      l_[j * max_cols_ + j] = r;
      for (std::size_t i = j + 1; i < cols; ++i) {
        double s = l_[i * max_cols_ + j];
        for (std::size_t k = 0; k < j; ++k) s -= l_[i * max_cols_ + k] * l_[j * max_cols_ + k];
        l_[i * max_cols_ + j] = s / r;
      }
    }
    solve(coef_.get());
    rss_ = 0;
    for (std::size_t i = 0; i < rows; ++i) {
      const double e = residual(i);
      rss_ += e * e;
    }
    return std::isfinite(rss_);
  }

  double coef(std::size_t j) const noexcept { return coef_[j]; }
  double intercept() const noexcept {
    double c = mean_[cols_];
    for (std::size_t j = 0; j < cols_; ++j) c -= coef_[j] * mean_[j];
    return c;
  }
  double residual(std::size_t i) const noexcept {
    double e = y_[i] - mean_[cols_];
    for (std::size_t j = 0; j < cols_; ++j) e -= coef_[j] * (x_[i * max_cols_ + j] - mean_[j]);
    return e;
  }
  double rss() const noexcept { return rss_; }
  std::size_t residual_dof() const noexcept { return rows_ - cols_ - (intercept_ ? 1 : 0); }
  // Standard error of coefficient j: sqrt(rss / dof * [(X'X)^-1]_jj).
  double standard_error(std::size_t j) noexcept {
    for (std::size_t k = 0; k < cols_; ++k) work_[k] = k == j ? 1.0 : 0.0;
    solve(work_.get());
    return std::sqrt(rss_ / static_cast<double>(residual_dof()) * work_[j]);
  }

 private:
  // v <- (L L')^-1 v.
  void solve(double* v) const noexcept {
    for (std::size_t j = 0; j < cols_; ++j) {
      double s = v[j];
      for (std::size_t k = 0; k < j; ++k) s -= l_[j * max_cols_ + k] * v[k];
      v[j] = s / l_[j * max_cols_ + j];
    }
    for (std::size_t j = cols_; j-- > 0;) {
      double s = v[j];
      for (std::size_t k = j + 1; k < cols_; ++k) s -= l_[k * max_cols_ + j] * v[k];
      v[j] = s / l_[j * max_cols_ + j];
    }
  }

  std::size_t max_rows_, max_cols_;
  std::unique_ptr<double[]> x_, y_, l_, coef_, mean_, work_;
  std::size_t rows_ = 0, cols_ = 0;
  bool intercept_ = false;
  double rss_ = 0;
};

}  // namespace tarvel
