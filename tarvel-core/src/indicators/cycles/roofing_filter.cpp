// Ehlers' roofing filter: a two-pole high-pass (period hp) removes the trend, a super smoother (period
// lp) the noise, leaving the cycles between lp and hp bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {

Made make_RoofingFilter(std::size_t lp, std::size_t hp) {
  if (auto e = check_period(lp)) return *e;
  if (auto e = check_period(hp)) return *e;
  if (lp >= hp) return CoreError::invalid_period("lp_period must be strictly less than hp_period");
  return std::make_unique<FilterOfClose<Roofing>>(static_cast<double>(lp), static_cast<double>(hp));
}

}  // namespace tarvel
