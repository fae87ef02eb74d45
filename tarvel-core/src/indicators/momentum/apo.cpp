// Absolute price oscillator: the fast EMA of the close minus the slow EMA, both seeded with the mean
// of their first inputs.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class Apo final : public CloseIndicator<Apo> {
 public:
  Apo(std::size_t fast, std::size_t slow) noexcept : spread_(fast, slow) {}
  std::optional<double> on_close(double x) noexcept { return spread_.push(x); }
  std::size_t warmup_period() const noexcept override { return spread_.period(); }

 private:
  EmaSpread spread_;
};

}  // namespace

Made make_Apo(std::size_t fast, std::size_t slow) {
  if (auto e = check_periods({fast, slow})) return *e;
  return std::make_unique<Apo>(fast, slow);
}

}  // namespace tarvel
