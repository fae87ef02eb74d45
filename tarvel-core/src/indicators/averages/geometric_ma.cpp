// Geometric moving average: exp of the mean of ln(x) over the last n positive closes. Closes that are
// zero or negative have no logarithm and are skipped like missing ones.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class GeometricMa final : public CloseIndicator<GeometricMa> {
 public:
  // The log sum is re-summed every n pushes: logs of nearby prices cancel badly in a running sum.
  explicit GeometricMa(std::size_t n) : logs_(n, n) {}
  std::optional<double> on_close(double x) noexcept {
    if (!(x > 0)) return std::nullopt;
    const std::optional<double> mean = logs_.push(std::log(x));
    if (!mean) return std::nullopt;
    return std::exp(*mean);
  }
  std::size_t warmup_period() const noexcept override { return logs_.period(); }

 private:
  RollingSum logs_;
};

}  // namespace

Made make_GeometricMa(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<GeometricMa>(n);
}

}  // namespace tarvel
