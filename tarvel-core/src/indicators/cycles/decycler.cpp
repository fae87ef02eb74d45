// Ehlers' decycler: the close less its two-pole high-pass (period P), the trend left once the cycles
// shorter than P are taken out, with almost no lag. Equals the close on the first two bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

class Decycler final : public CloseIndicator<Decycler> {
 public:
  explicit Decycler(std::size_t p) : filter_(static_cast<double>(p)) {}
  std::optional<double> on_close(double x) noexcept { return x - filter_.push(x); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  HighpassFilter2 filter_;
};

}  // namespace

Made make_Decycler(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<Decycler>(p);
}

}  // namespace tarvel
