#include "tarvel/blocks/sorted_window.hpp"

#include <algorithm>
#include <cmath>

#include "tarvel/records.hpp"

namespace tarvel {
namespace {

// First position whose key is not less than key(x).
std::size_t lower_bound_of(std::span<const double> s, double x) noexcept {
  const std::int64_t k = total_order_key(x);
  auto it = std::lower_bound(s.begin(), s.end(), k,
                             [](double v, std::int64_t key) { return total_order_key(v) < key; });
  return static_cast<std::size_t>(it - s.begin());
}

}  // namespace

SortedWindow::SortedWindow(std::size_t n) : ring_(n) { sorted_.reserve(n); }

void SortedWindow::push(double x) noexcept {
  std::optional<double> evicted = ring_.push(x);
  if (!evicted) {
    // Within the reserved capacity: never reallocates.
    sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(lower_bound_of(sorted_, x)), x);
    return;
  }
  // Remove the evicted value and insert x with one move of the values between the two positions,
  // which gives the same array as an erase followed by a lower-bound insert (equal keys are equal
  // bit patterns, so their relative order does not matter).
  double* s = sorted_.data();
  const std::size_t i = lower_bound_of(sorted_, *evicted);
  const std::size_t j = lower_bound_of(sorted_, x);
  if (j <= i) {
    std::move_backward(s + j, s + i, s + i + 1);
    s[j] = x;
  } else {
    std::move(s + i + 1, s + j, s + i);
    s[j - 1] = x;
  }
}

double SortedWindow::quantile(double q) const noexcept {
  const std::size_t n = sorted_.size();
  if (n == 1) return sorted_[0];
  const double h = static_cast<double>(n - 1) * q;
  const double k = std::floor(h);
  if (!(k >= 0)) return sorted_[0];  // q below 0 or NaN
  if (k >= static_cast<double>(n - 1)) return sorted_[n - 1];
  const auto i = static_cast<std::size_t>(k);
  return sorted_[i] + (sorted_[i + 1] - sorted_[i]) * (h - k);
}

double SortedWindow::median() const noexcept {
  const std::size_t n = sorted_.size();
  if (n % 2 == 1) return sorted_[n / 2];
  return safe_mid(sorted_[n / 2 - 1], sorted_[n / 2]);
}

}  // namespace tarvel
