// Sample entropy (Richman and Moorman, 2000) of the last n closes: -ln(A / B), where B counts the pairs
// of distinct templates of m consecutive closes within tolerance r = r_factor x (population standard
// deviation of the window) in every point, and A the pairs that still match at m + 1 points; both over
// the same n - m template starts. When no pair matches (A or B is 0) the value is the largest finite
// one, ln((n - m)(n - m - 1) / 2), as if a single pair had matched.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class SampleEntropy final : public CloseIndicator<SampleEntropy> {
 public:
  SampleEntropy(std::size_t n, std::size_t m, double r_factor) : window_(n), m_(m), r_factor_(r_factor) {
    values_.reserve(n);
    order_.reserve(n - m);
  }

  // The template starts are sorted by their first value, so that only the pairs whose first values lie
  // within the tolerance are compared further: O(n log n + P m) per bar, P being the number of such
  // pairs. That is all pairs only when most of the window lies within one tolerance of itself.
  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    values_.clear();
    window_.window().for_each([&](double v) { values_.push_back(v); });
    const double tolerance = r_factor_ * window_.stddev();
    const std::size_t starts = values_.size() - m_;
    order_.clear();
    for (std::size_t i = 0; i < starts; ++i) order_.push_back(static_cast<std::uint32_t>(i));
    const double* v = values_.data();
    std::sort(order_.begin(), order_.end(), [v](std::uint32_t a, std::uint32_t b) { return v[a] < v[b]; });
    double b = 0, a = 0;
    for (std::size_t i = 0; i < starts; ++i) {
      const std::size_t p = order_[i];
      for (std::size_t j = i + 1; j < starts && v[order_[j]] - v[p] <= tolerance; ++j) {
        const std::size_t q = order_[j];
        std::size_t k = 1;
        while (k < m_ && std::fabs(v[p + k] - v[q + k]) <= tolerance) ++k;
        if (k < m_) continue;
        b += 1;
        if (std::fabs(v[p + m_] - v[q + m_]) <= tolerance) a += 1;
      }
    }
    if (a == 0 || b == 0) {
      const double count = static_cast<double>(starts);
      return std::log(count * (count - 1) / 2);
    }
    return -std::log(a / b);
  }
  std::size_t warmup_period() const noexcept override { return window_.period(); }

 private:
  ShiftedMoments window_;
  std::size_t m_;
  double r_factor_;
  std::vector<double> values_;        // the window oldest first, capacity n
  std::vector<std::uint32_t> order_;  // template starts 0 .. n - m - 1 by first value, capacity n - m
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
