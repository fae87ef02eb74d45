// Triple exponential moving average: 3 e1 - 3 e2 + e3, with e1 = EMA(x), e2 = EMA(e1), e3 = EMA(e2).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_cascade.hpp"

namespace tarvel {
namespace {

class Tema final : public CloseIndicator<Tema> {
 public:
  explicit Tema(std::size_t n) : emas_(n) {}
  std::optional<double> on_close(double x) noexcept {
    const auto e = emas_.push(x);
    if (!e) return std::nullopt;
    const auto [e1, e2, e3] = *e;
    return 3 * e1 - 3 * e2 + e3;
  }
  std::size_t warmup_period() const noexcept override { return emas_.warmup(); }

 private:
  EmaCascade<3> emas_;
};

}  // namespace

Made make_Tema(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Tema>(n);
}

}  // namespace tarvel
