// Percentage price oscillator: 100 (fast EMA - slow EMA) / slow EMA of the close; 0 when the slow EMA
// is 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class Ppo final : public CloseIndicator<Ppo> {
 public:
  Ppo(std::size_t fast, std::size_t slow) noexcept : spread_(fast, slow, EmaSpread::Kind::Percent) {}
  std::optional<double> on_close(double x) noexcept { return spread_.push(x); }
  std::size_t warmup_period() const noexcept override { return spread_.period(); }

 private:
  EmaSpread spread_;
};

}  // namespace

Made make_Ppo(std::size_t fast, std::size_t slow) {
  if (auto e = check_periods({fast, slow})) return *e;
  return std::make_unique<Ppo>(fast, slow);
}

}  // namespace tarvel
