// Double exponential moving average: 2 EMA(x) - EMA(EMA(x)), both of period n.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_cascade.hpp"
#include "tarvel/blocks/local_state.hpp"

namespace tarvel {
namespace {

class Dema final : public CloseIndicator<Dema> {
 public:
  explicit Dema(std::size_t n) : emas_(n) {}
  static std::optional<double> step(EmaCascade<2>& emas, double x) noexcept {
    const auto e = emas.push(x);
    if (!e) return std::nullopt;
    return 2 * (*e)[0] - (*e)[1];
  }
  std::optional<double> on_close(double x) noexcept { return step(emas_, x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    closes_on_local(emas_, x, out, [](EmaCascade<2>& emas, double v) noexcept { return step(emas, v); });
  }
  std::size_t warmup_period() const noexcept override { return emas_.warmup(); }

 private:
  EmaCascade<2> emas_;
};

}  // namespace

Made make_Dema(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Dema>(n);
}

}  // namespace tarvel
