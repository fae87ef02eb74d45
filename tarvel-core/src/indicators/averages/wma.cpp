// Weighted moving average: weights 1 (oldest) to n (newest) over the last n closes.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/weighted_window.hpp"

namespace tarvel {
namespace {

class Wma final : public CloseIndicator<Wma> {
 public:
  explicit Wma(std::size_t n) : window_(n) {}
  std::optional<double> on_close(double x) noexcept { return window_.push(x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    window_.push_finite_block(x.data(), x.size(), out.values, out.present);
  }
  std::size_t warmup_period() const noexcept override { return window_.period(); }

 private:
  WeightedWindow window_;
};

}  // namespace

Made make_Wma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Wma>(n);
}

}  // namespace tarvel
