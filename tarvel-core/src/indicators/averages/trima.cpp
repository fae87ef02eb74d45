// Triangular moving average: a simple mean of simple means, of lengths n - floor(n / 2) and
// floor(n / 2) + 1, which weights the window 1, 2, ..., 2, 1 (TA-Lib's TRIMA).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class Trima final : public CloseIndicator<Trima> {
 public:
  explicit Trima(std::size_t n) : first_(n - n / 2), second_(n / 2 + 1) {}
  std::optional<double> on_close(double x) noexcept { return feed_finite(second_, first_.push(x)); }
  std::size_t warmup_period() const noexcept override { return first_.period() + second_.period() - 1; }

 private:
  RollingSum first_;
  RollingSum second_;
};

}  // namespace

Made make_Trima(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Trima>(n);
}

}  // namespace tarvel
