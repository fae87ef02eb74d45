// Realized volatility: the square root of the sum of the last n squared log returns (not annualised).
#include <cmath>

#include "tarvel/blocks/log_returns.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

class RealizedVolatility final : public ReturnIndicator<RealizedVolatility> {
 public:
  explicit RealizedVolatility(std::size_t n) : squares_(n) {}

  std::optional<double> on_return(double r) noexcept {
    std::optional<double> sum = squares_.push(r * r);
    if (!sum) return std::nullopt;
    return std::sqrt(*sum);
  }
  std::size_t warmup_period() const noexcept override { return squares_.period() + 1; }

 private:
  NonNegativeRollingSum squares_;
};

}  // namespace

Made make_RealizedVolatility(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<RealizedVolatility>(n);
}

}  // namespace tarvel
