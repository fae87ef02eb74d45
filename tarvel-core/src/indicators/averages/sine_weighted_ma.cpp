// Sine-weighted moving average: weights sin((i + 1) pi / (n + 1)), i = 0 (oldest) .. n - 1, which rise
// to the middle of the window and fall again.
#include <cmath>
#include <numbers>
#include <vector>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/fixed_weight_window.hpp"

namespace tarvel {
namespace {

std::vector<double> sine_weights(std::size_t n) {
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i)
    w[i] = std::sin(static_cast<double>(i + 1) * std::numbers::pi / (static_cast<double>(n) + 1));
  return w;
}

class SineWeightedMa final : public CloseIndicator<SineWeightedMa> {
 public:
  explicit SineWeightedMa(std::size_t n) : window_(sine_weights(n)) {}
  std::optional<double> on_close(double x) noexcept { return window_.push(x); }
  std::size_t warmup_period() const noexcept override { return window_.period(); }

 private:
  FixedWeightWindow window_;
};

}  // namespace

Made make_SineWeightedMa(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<SineWeightedMa>(n);
}

}  // namespace tarvel
