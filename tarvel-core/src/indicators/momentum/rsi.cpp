// Wilder's relative strength index: the Wilder averages of the gains and losses of the last n changes,
// 100 gain / (gain + loss); 50 when neither average is above 0. First value at the (n + 1)-th close.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class Rsi final : public CloseIndicator<Rsi> {
 public:
  explicit Rsi(std::size_t n) : rsi_(n) {}
  std::optional<double> on_close(double x) noexcept { return rsi_.push(x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    rsi_.push_finite_block(x.data(), x.size(), out.values, out.present);
  }
  std::size_t warmup_period() const noexcept override { return rsi_.warmup(); }

 private:
  RsiLine rsi_;
};

}  // namespace

Made make_Rsi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Rsi>(n);
}

}  // namespace tarvel
