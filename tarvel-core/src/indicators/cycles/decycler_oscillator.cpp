// Ehlers' decycler oscillator (Cycle Analytics for Traders): the difference of two decyclers of the
// close, Decycler(short) - Decycler(long) = HP(long) - HP(short), which keeps the cycles between the two
// periods. Short and long are not required to be ordered; swapping them negates the line.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

class DecyclerOscillator final : public CloseIndicator<DecyclerOscillator> {
 public:
  DecyclerOscillator(std::size_t s, std::size_t l) : short_(static_cast<double>(s)), long_(static_cast<double>(l)) {}
  std::optional<double> on_close(double x) noexcept {
    const double hs = short_.push(x);
    const double v = long_.push(x) - hs;
    if (!std::isfinite(v)) return std::nullopt;  // closes near the largest double
    return v;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  HighpassFilter2 short_, long_;
};

}  // namespace

Made make_DecyclerOscillator(std::size_t s, std::size_t l) {
  if (auto e = check_period(s)) return *e;
  if (auto e = check_period(l)) return *e;
  return std::make_unique<DecyclerOscillator>(s, l);
}

}  // namespace tarvel
