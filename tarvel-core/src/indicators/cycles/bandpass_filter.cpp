// Ehlers' band-pass filter of the close around period P with fractional bandwidth d (the form of
// Ehlers and Way's empirical mode decomposition); 0 on the first two closes.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {

Made make_BandpassFilter(std::size_t p, double d) {
  if (auto e = check_period(p)) return *e;
  if (!(d > 0 && d < 1)) return CoreError::invalid_period("bandpass bandwidth must be in (0, 1)");
  // With P <= 8 d the recursion's pole leaves the unit circle and the output grows without bound.
  if (!Bandpass::stable(static_cast<double>(p), d))
    return CoreError::invalid_period("bandpass period must be greater than 8 * bandwidth");
  return std::make_unique<FilterOfClose<Bandpass>>(static_cast<double>(p), d);
}

}  // namespace tarvel
