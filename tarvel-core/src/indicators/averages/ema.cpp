// Exponential moving average, alpha = 2 / (n + 1), seeded with the simple mean of the first n closes
// (so the first value comes at the n-th close rather than at the first).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class Ema final : public CloseIndicator<Ema> {
 public:
  explicit Ema(std::size_t n) : ema_(n) {}
  std::optional<double> on_close(double x) noexcept { return ema_.push(x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    ema_.push_finite_block(x.data(), x.size(), out.values, out.present);
  }
  std::size_t warmup_period() const noexcept override { return ema_.period(); }

 private:
  SeededEma ema_;
};

}  // namespace

Made make_Ema(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Ema>(n);
}

}  // namespace tarvel
