// Ehlers' Reflex: a detrending oscillator measured from the line joining the smoothed close n bars ago to the newest,
// normalised by its root mean square (blocks/flex_oscillator.hpp).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/flex_oscillator.hpp"

namespace tarvel {
namespace {

class Reflex final : public CloseIndicator<Reflex> {
 public:
  explicit Reflex(std::size_t n) : flex_(n, FlexOscillator::Kind::Reflex) {}
  std::optional<double> on_close(double x) noexcept { return flex_.push(x); }
  std::size_t warmup_period() const noexcept override { return flex_.warmup(); }

 private:
  FlexOscillator flex_;
};

}  // namespace

Made make_Reflex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Reflex>(n);
}

}  // namespace tarvel
