// Ehlers' super smoother: a two-pole Butterworth low-pass of the close with critical period P.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {

Made make_SuperSmoother(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<FilterOfClose<SuperSmootherFilter>>(static_cast<double>(p));
}

}  // namespace tarvel
