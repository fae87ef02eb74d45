// Triple exponential moving average: 3 e1 - 3 e2 + e3, with e1 = EMA(x), e2 = EMA(e1), e3 = EMA(e2).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_cascade.hpp"
#include "tarvel/blocks/local_state.hpp"

namespace tarvel {
namespace {

class Tema final : public CloseIndicator<Tema> {
 public:
  explicit Tema(std::size_t n) : emas_(n) {}
  static std::optional<double> step(EmaCascade<3>& emas, double x) noexcept {
    const auto e = emas.push(x);
    if (!e) return std::nullopt;
    const auto [e1, e2, e3] = *e;
    return 3 * e1 - 3 * e2 + e3;
  }
  std::optional<double> on_close(double x) noexcept { return step(emas_, x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    closes_on_local(emas_, x, out, [](EmaCascade<3>& emas, double v) noexcept { return step(emas, v); });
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
