// PPO histogram: the percentage price oscillator minus its signal EMA.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class PpoHistogram final : public CloseIndicator<PpoHistogram> {
 public:
  PpoHistogram(std::size_t fast, std::size_t slow, std::size_t signal) noexcept
      : lines_(fast, slow, signal, EmaSpread::Kind::Percent) {}
  std::optional<double> on_close(double x) noexcept {
    const std::optional<SignalLines> l = lines_.push(x);
    if (!l) return std::nullopt;
    return l->histogram;
  }
  std::size_t warmup_period() const noexcept override { return lines_.period(); }

 private:
  SpreadWithSignal lines_;
};

}  // namespace

Made make_PpoHistogram(std::size_t fast, std::size_t slow, std::size_t signal) {
  if (auto e = check_periods({fast, slow, signal})) return *e;
  if (fast >= slow) return CoreError::invalid_period("PPO fast period must be < slow period");
  return std::make_unique<PpoHistogram>(fast, slow, signal);
}

}  // namespace tarvel
