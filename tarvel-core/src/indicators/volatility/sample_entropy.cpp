// Sample entropy (Richman and Moorman, 2000) of the last n closes: -ln(A / B), where B counts the pairs
// of distinct templates of m consecutive closes within tolerance r = r_factor x (population standard
// deviation of the window) in every point, and A the pairs that still match at m + 1 points; both over
// the same n - m template starts. When no pair matches (A or B is 0) the value is the largest finite
// one, ln((n - m)(n - m - 1) / 2), as if a single pair had matched.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class SampleEntropy final : public CloseIndicator<SampleEntropy> {
 public:
  SampleEntropy(std::size_t n, std::size_t m, double r_factor) : window_(n), m_(m), r_factor_(r_factor) {
    values_.reserve(n);
  }

  // O(n^2) per bar: for each lag the run of consecutive matching points tells which templates match.
  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    values_.clear();
    window_.window().for_each([&](double v) { values_.push_back(v); });
    const double tolerance = r_factor_ * window_.stddev();
    const std::size_t n = values_.size();
    double b = 0, a = 0;
    for (std::size_t lag = 1; lag < n - m_; ++lag) {
      std::size_t run = 0;  // matching points ending at t
      for (std::size_t t = 0; t + lag < n; ++t) {
        run = std::fabs(values_[t] - values_[t + lag]) <= tolerance ? run + 1 : 0;
        // Templates start at t - m + 1 (length m) or t - m (length m + 1); only the first n - m starts
        // take part, which bounds the later template of a length-m pair by t + lag <= n - 2.
        if (run >= m_ && t + lag + 2 <= n) b += 1;
        if (run >= m_ + 1) a += 1;
      }
    }
    if (a == 0 || b == 0) {
      const double starts = static_cast<double>(n - m_);
      return std::log(starts * (starts - 1) / 2);
    }
    return -std::log(a / b);
  }
  std::size_t warmup_period() const noexcept override { return window_.period(); }

 private:
  ShiftedMoments window_;
  std::size_t m_;
  double r_factor_;
  std::vector<double> values_;  // the window oldest first, capacity n
};

}  // namespace

Made make_SampleEntropy(std::size_t n, std::size_t m, double r_factor) {
  if (m >= n || n - m < 2) return CoreError::invalid_period("sample entropy needs period >= m + 2");
  if (auto e = check_period(m)) return *e;
  if (auto e = check_period(n)) return *e;
  if (!(r_factor > 0) || !std::isfinite(r_factor))
    return CoreError::invalid_parameter("sample entropy r_factor must be finite and positive");
  return std::make_unique<SampleEntropy>(n, m, r_factor);
}

}  // namespace tarvel
