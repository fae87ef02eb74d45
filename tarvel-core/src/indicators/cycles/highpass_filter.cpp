// Ehlers' two-pole high-pass filter of the close with cut-off period P: what is left after the
// cycles longer than P are removed; 0 on the first two closes.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {

Made make_HighpassFilter(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<FilterOfClose<HighpassFilter2>>(static_cast<double>(p));
}

}  // namespace tarvel
