// Relative volatility index (Dorsey, 1993): the RSI construction applied to volatility (the
// `RelativeVolatility` block: up and down standard deviations, Wilder-smoothed, 100 up / (up + down),
// 50 when both are 0).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/relative_volatility.hpp"

namespace tarvel {
namespace {

class RviVolatility final : public CloseIndicator<RviVolatility> {
 public:
  explicit RviVolatility(std::size_t n) : rvi_(n) {}
  std::optional<double> on_close(double x) noexcept { return rvi_.push(x); }
  std::size_t warmup_period() const noexcept override { return rvi_.warmup(); }

 private:
  RelativeVolatility rvi_;
};

}  // namespace

Made make_RviVolatility(std::size_t n) {
  if (auto e = check_period(n, 2, "RVI period must be >= 2")) return *e;
  return std::make_unique<RviVolatility>(n);
}

}  // namespace tarvel
