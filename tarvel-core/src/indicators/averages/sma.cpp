// Simple moving average: the arithmetic mean of the last n closes.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class Sma final : public CloseIndicator<Sma> {
 public:
  explicit Sma(std::size_t n) : sum_(n) {}
  std::optional<double> on_close(double x) noexcept { return sum_.push(x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    sum_.push_finite_block(x.data(), x.size(), out.values, out.present);
  }
  std::size_t warmup_period() const noexcept override { return sum_.period(); }

 private:
  RollingSum sum_;
};

}  // namespace

Made make_Sma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Sma>(n);
}

}  // namespace tarvel
