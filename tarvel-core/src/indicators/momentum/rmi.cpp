// Altman's relative momentum index: the RSI construction on the change over b bars instead of one, the
// Wilder averages of the gains and losses of x - x_b over a changes; 100 gain / (gain + loss), 50 when
// both are 0. First value at close a + b.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/delta_window.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class Rmi final : public CloseIndicator<Rmi> {
 public:
  Rmi(std::size_t a, std::size_t b) : pair_(a), lag_(b) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> past = lag_.push(x);
    if (!past || pair_.push_change(x - *past) != WilderPair::Fed::Ready) return std::nullopt;
    return pair_.rsi();
  }
  std::size_t warmup_period() const noexcept override { return pair_.period() + lag_.period(); }

 private:
  WilderPair pair_;
  DeltaWindow lag_;
};

}  // namespace

Made make_Rmi(std::size_t a, std::size_t b) {
  for (std::size_t n : {a, b})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<Rmi>(a, b);
}

}  // namespace tarvel
