// Tillson's T3: the generalised DEMA applied three times, written out as a combination of the last four
// of six cascaded EMAs with coefficients from the volume factor v.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_cascade.hpp"
#include "tarvel/blocks/local_state.hpp"

namespace tarvel {
namespace {

class T3 final : public CloseIndicator<T3> {
 public:
  T3(std::size_t n, double v)
      : emas_(n),
        c1_(-v * v * v),
        c2_(3 * v * v + 3 * v * v * v),
        c3_(-6 * v * v - 3 * v - 3 * v * v * v),
        c4_(1 + 3 * v + v * v * v + 3 * v * v) {}
  std::optional<double> step(EmaCascade<6>& emas, double x) const noexcept {
    const auto e = emas.push(x);
    if (!e) return std::nullopt;
    return c1_ * (*e)[5] + c2_ * (*e)[4] + c3_ * (*e)[3] + c4_ * (*e)[2];
  }
  std::optional<double> on_close(double x) noexcept { return step(emas_, x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    closes_on_local(emas_, x, out, [this](EmaCascade<6>& emas, double v) noexcept { return step(emas, v); });
  }
  std::size_t warmup_period() const noexcept override { return emas_.warmup(); }

 private:
  EmaCascade<6> emas_;
  double c1_, c2_, c3_, c4_;
};

}  // namespace

Made make_T3(std::size_t n, double v) {
  if (auto e = check_period(n)) return *e;
  if (!(v >= 0 && v <= 1)) return CoreError::invalid_period("T3 volume factor must be a finite value in [0.0, 1.0]");
  return std::make_unique<T3>(n, v);
}

}  // namespace tarvel
