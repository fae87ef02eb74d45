// Hurst exponent of the last n closes by rescaled-range analysis. The sub-series lengths are n / k
// (rounded down) for k = 1 .. c chunks, each length once; the chunks of a length are laid back to back
// from the newest value. For each chunk the range of the cumulative deviations from its mean is divided
// by its population standard deviation (chunks where either is 0 are left out) and R/S is the mean over
// the chunks. The exponent is the least-squares slope of ln(R/S) on ln(length), at most 1; 0.5 when
// fewer than two lengths are usable. O(n c) per bar.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

// R/S of one chunk, or nothing when its range or deviation is 0. A constant chunk is told apart by its
// values, since its mean sum / len need not equal them exactly (three times 0.1 sums to 0.30000000000000004)
// and would leave deviations of about 1e-17 that give R/S = len.
std::optional<double> rescaled_range(const double* v, std::size_t len) noexcept {
  double mean = 0;
  bool constant = true;
  for (std::size_t i = 0; i < len; ++i) {
    mean += v[i];
    constant = constant && v[i] == v[0];
  }
  if (constant) return std::nullopt;
  mean /= static_cast<double>(len);
  double cumulative = 0, hi = 0, lo = 0, squares = 0;
  for (std::size_t i = 0; i < len; ++i) {
    const double d = v[i] - mean;
    cumulative += d;
    hi = std::max(hi, cumulative);
    lo = std::min(lo, cumulative);
    squares += d * d;
  }
  const double sd = std::sqrt(squares / static_cast<double>(len));
  if (!(sd > 0) || !(hi - lo > 0)) return std::nullopt;
  return (hi - lo) / sd;
}

class HurstExponent final : public CloseIndicator<HurstExponent> {
 public:
  HurstExponent(std::size_t n, std::size_t chunks) : window_(n), chunks_(chunks) {
    values_.reserve(n);
    log_length_.reserve(chunks);
    log_rs_.reserve(chunks);
  }

  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    values_.clear();
    window_.for_each([&](double v) { values_.push_back(v); });
    const std::size_t n = values_.size();
    log_length_.clear();
    log_rs_.clear();
    std::size_t previous_length = 0;
    for (std::size_t k = 1; k <= chunks_; ++k) {
      const std::size_t length = n / k;
      if (length == previous_length) continue;
      previous_length = length;
      double sum = 0;
      std::size_t used = 0;
      for (std::size_t j = 0; j < k; ++j) {
        if (std::optional<double> rs = rescaled_range(values_.data() + n - (j + 1) * length, length)) {
          sum += *rs;
          ++used;
        }
      }
      if (used == 0) continue;
      log_length_.push_back(std::log(static_cast<double>(length)));
      log_rs_.push_back(std::log(sum / static_cast<double>(used)));
    }
    if (log_length_.size() < 2) return 0.5;
    return std::min(1.0, slope());
  }
  std::size_t warmup_period() const noexcept override { return window_.capacity(); }

 private:
  // Least-squares slope of log_rs_ on log_length_ (at least two distinct lengths).
  double slope() const noexcept {
    const double count = static_cast<double>(log_length_.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < log_length_.size(); ++i) {
      mx += log_length_[i];
      my += log_rs_[i];
    }
    mx /= count;
    my /= count;
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < log_length_.size(); ++i) {
      sxy += (log_length_[i] - mx) * (log_rs_[i] - my);
      sxx += (log_length_[i] - mx) * (log_length_[i] - mx);
    }
    return sxy / sxx;
  }

  RingWindow window_;
  std::size_t chunks_;
  std::vector<double> values_;                // the window oldest first, capacity n
  std::vector<double> log_length_, log_rs_;  // one point per usable length, capacity c
};

}  // namespace

Made make_HurstExponent(std::size_t n, std::size_t chunks) {
  if (chunks < 2) return CoreError::invalid_period("Hurst chunks must be >= 2");
  if (n / 2 < chunks) return CoreError::invalid_period("Hurst period must be >= 2 * chunks");
  if (auto e = check_period(n)) return *e;
  return std::make_unique<HurstExponent>(n, chunks);
}

}  // namespace tarvel
