// Ehlers' decycler: the close less its two-pole high-pass (period P), the trend left once the cycles
// shorter than P are taken out, with almost no lag. Equals the close on the first two bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

// The close less its high-pass.
class DecyclerStage {
 public:
  explicit DecyclerStage(double p) noexcept : hp_(p) {}
  double push(double x) noexcept { return x - hp_.push(x); }

 private:
  HighpassFilter2 hp_;
};

}  // namespace

Made make_Decycler(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<FilterOfClose<DecyclerStage>>(static_cast<double>(p));
}

}  // namespace tarvel
