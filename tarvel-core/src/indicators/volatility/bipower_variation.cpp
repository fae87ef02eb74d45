// Bipower variation (Barndorff-Nielsen and Shephard): (pi / 2) times the sum of |r_t| |r_(t-1)| over the
// adjacent pairs of the last n log returns, the part of the realized variance that jumps do not drive.
#include "tarvel/blocks/bipower.hpp"
#include "tarvel/blocks/log_returns.hpp"

namespace tarvel {
namespace {

class BipowerVariation final : public ReturnIndicator<BipowerVariation> {
 public:
  explicit BipowerVariation(std::size_t n) : bipower_(n) {}

  std::optional<double> on_return(double r) noexcept {
    bipower_.push(r);
    if (!bipower_.full()) return std::nullopt;
    return kHalfPi * bipower_.sum();
  }
  std::size_t warmup_period() const noexcept override { return bipower_.pairs() + 2; }

 private:
  BipowerSum bipower_;
};

}  // namespace

Made make_BipowerVariation(std::size_t n) {
  if (auto e = check_period(n, 2, "bipower variation period must be >= 2")) return *e;
  return std::make_unique<BipowerVariation>(n);
}

}  // namespace tarvel
