// Ehlers' super smoother: a two-pole Butterworth low-pass of the close with critical period P.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

class SuperSmoother final : public CloseIndicator<SuperSmoother> {
 public:
  explicit SuperSmoother(std::size_t p) : filter_(static_cast<double>(p)) {}
  std::optional<double> on_close(double x) noexcept { return filter_.push(x); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  SuperSmootherFilter filter_;
};

}  // namespace

Made make_SuperSmoother(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<SuperSmoother>(p);
}

}  // namespace tarvel
