// Regime label: the move of the last a bars, x - x_a, against the spread of such moves: +1 when it
// exceeds the population standard deviation of the last b a-bar moves (itself included), -1 when it is
// below minus that deviation, 0 otherwise (a ranging market). A steady move with no spread is labelled
// by its sign. First value at close a + b.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/delta_window.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class RegimeLabel final : public CloseIndicator<RegimeLabel> {
 public:
  RegimeLabel(std::size_t a, std::size_t b) : lag_(a), moves_(b) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> past = lag_.push(x);
    if (!past) return std::nullopt;
    const double move = x - *past;
    if (!std::isfinite(move)) return std::nullopt;  // only extreme prices overflow
    moves_.push(move);
    if (!moves_.full()) return std::nullopt;
    const double sd = moves_.stddev();
    if (move > sd) return 1.0;
    if (move < -sd) return -1.0;
    return 0.0;
  }
  std::size_t warmup_period() const noexcept override { return lag_.period() + moves_.period(); }

 private:
  DeltaWindow lag_;
  ShiftedMoments moves_;  // the last b a-bar moves
};

}  // namespace

Made make_RegimeLabel(std::size_t a, std::size_t b) {
  if (auto e = check_period(a, 2, "regime label needs lookback >= 2")) return *e;
  if (auto e = check_period(b, 2, "regime label needs vol_period >= 2")) return *e;
  return std::make_unique<RegimeLabel>(a, b);
}

}  // namespace tarvel
