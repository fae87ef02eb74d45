// Autocorrelation of the last n closes at a lag (the usual sample ACF): the sum over the n - lag pairs
// of (x_t - mean)(x_(t-lag) - mean), divided by the sum over all n of (x_t - mean)^2, both with the
// window mean; 0 over a constant window. O(1) per bar (the LaggedMoments block).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/lagged_moments.hpp"

namespace tarvel {
namespace {

class Autocorrelation final : public CloseIndicator<Autocorrelation> {
 public:
  Autocorrelation(std::size_t n, std::size_t lag) : moments_(n, lag) {}

  std::optional<double> on_close(double x) noexcept {
    moments_.push(x);
    if (!moments_.full()) return std::nullopt;
    const double denominator = moments_.squares();
    if (!(denominator > 0)) return 0.0;
    return moments_.lag_products() / denominator;
  }
  std::size_t warmup_period() const noexcept override { return moments_.period(); }

 private:
  LaggedMoments moments_;
};

}  // namespace

Made make_Autocorrelation(std::size_t n, std::size_t lag) {
  if (lag < 1) return CoreError::invalid_period("autocorrelation lag must be >= 1");
  if (n <= lag) return CoreError::invalid_period("autocorrelation needs period > lag");
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Autocorrelation>(n, lag);
}

}  // namespace tarvel
