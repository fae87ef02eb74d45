// Moving-average envelope: the simple mean of the last n closes and lines a fraction p above and below.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class MaEnvelope final : public CloseLines<MaEnvelope, TypeId::MaEnvelope> {
 public:
  MaEnvelope(std::size_t n, double p) : sum_(n), p_(p) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> m = sum_.push(x);
    if (!m) return std::nullopt;
    return publish((1 + p_) * *m, *m, (1 - p_) * *m);
  }
  std::size_t warmup_period() const noexcept override { return sum_.period(); }

 private:
  FlatExactMean sum_;
  double p_;
};

}  // namespace

Made make_MaEnvelope(std::size_t n, double p) {
  if (auto e = check_multiplier_then_period(p, n)) return *e;
  return std::make_unique<MaEnvelope>(n, p);
}

}  // namespace tarvel
