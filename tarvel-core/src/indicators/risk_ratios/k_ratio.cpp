// Kestner's K-ratio of the last n returns (the 2003 form): the cumulative return path of the window
// (running sums of the returns, not compounded) is regressed on time; K = slope / (standard error of
// the slope x n), the revision that divides by the number of returns instead of its square root (the
// 1996 form). 0 when the path is a straight line (the last n - 1 returns are equal, so there
// is no residual; detected exactly rather than from the rounding of the sums). The running total of
// all returns is regressed, which differs from the window's own path by a constant and so has the
// same slope and residuals; O(1) per update.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/return_window.hpp"

namespace tarvel {
namespace {

class KRatio final : public CloseIndicator<KRatio> {
 public:
  explicit KRatio(std::size_t n) : path_(n), n_(static_cast<double>(n)) {}
  std::optional<double> on_close(double r) noexcept {
    equal_run_.push(r, path_.period());
    total_ += r;
    path_.push(total_);
    if (!path_.full()) return std::nullopt;
    if (equal_run_.covers(path_.period() - 1)) return 0.0;
    // Sxx = sum (i - mean i)^2 over i = 0 .. n - 1 = n (n^2 - 1) / 12.
    const double sxx = n_ * (n_ * n_ - 1) / 12;
    const double se = std::sqrt(path_.residual_sum_squares() / (n_ - 2) / sxx);
    const double k = risk_ratio(path_.slope(), se * n_);
    if (!std::isfinite(k)) return std::nullopt;
    return k;
  }
  std::size_t warmup_period() const noexcept override { return path_.period(); }

 private:
  RegressionWindow path_;
  double n_;
  double total_ = 0;  // sum of every accepted return
  EqualRun equal_run_;  // tells when the last n - 1 returns are equal
};

}  // namespace

Made make_KRatio(std::size_t n) {
  if (auto e = check_period(n, 3, "k-ratio needs period >= 3")) return *e;
  return std::make_unique<KRatio>(n);
}

}  // namespace tarvel
