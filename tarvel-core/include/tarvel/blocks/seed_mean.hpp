// The mean of the first n inputs, given at the n-th: the seed of the exponential and Wilder averages.
#pragma once

#include <cstddef>
#include <optional>

namespace tarvel {

class SeedMean {
 public:
  // n >= 1.
  explicit SeedMean(std::size_t n) noexcept : n_(n) {}

  // Nothing for the first n - 1 inputs; their mean at the n-th. Not to be pushed after that.
  std::optional<double> push(double x) noexcept {
    sum_ += x;
    if (++count_ < n_) return std::nullopt;
    return sum_ / static_cast<double>(n_);
  }

  std::size_t period() const noexcept { return n_; }

 private:
  std::size_t n_;
  double sum_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tarvel
