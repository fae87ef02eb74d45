// Chande's momentum oscillator: 100 (ups - downs) / (ups + downs) over the rises and falls of the last
// n changes; 0 when the window holds neither. First value at the (n + 1)-th close.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/up_down_sums.hpp"

namespace tarvel {
namespace {

class Cmo final : public CloseIndicator<Cmo> {
 public:
  explicit Cmo(std::size_t n) : changes_(n) {}
  std::optional<double> on_close(double x) noexcept {
    if (!changes_.push(x)) return std::nullopt;
    const double v = changes_.cmo();
    if (!std::isfinite(v)) return std::nullopt;  // sums of changes near the largest double overflow
    return v;
  }
  std::size_t warmup_period() const noexcept override { return changes_.period() + 1; }

 private:
  UpDownSums changes_;
};

}  // namespace

Made make_Cmo(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Cmo>(n);
}

}  // namespace tarvel
