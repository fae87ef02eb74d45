// Ehlers' Trendflex: a trend oscillator, the mean rise of the smoothed close over each of the last n bars,
// normalised by its root mean square (blocks/flex_oscillator.hpp).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/flex_oscillator.hpp"

namespace tarvel {
namespace {

class Trendflex final : public CloseIndicator<Trendflex> {
 public:
  explicit Trendflex(std::size_t n) : flex_(n, FlexOscillator::Kind::Trendflex) {}
  std::optional<double> on_close(double x) noexcept { return flex_.push(x); }
  std::size_t warmup_period() const noexcept override { return flex_.warmup(); }

 private:
  FlexOscillator flex_;
};

}  // namespace

Made make_Trendflex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Trendflex>(n);
}

}  // namespace tarvel
