// Ehlers' roofing filter: a two-pole high-pass (period hp) removes the trend, a super smoother (period
// lp) the noise, leaving the cycles between lp and hp bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

class RoofingFilter final : public CloseIndicator<RoofingFilter> {
 public:
  RoofingFilter(std::size_t lp, std::size_t hp) : roof_(static_cast<double>(lp), static_cast<double>(hp)) {}
  std::optional<double> on_close(double x) noexcept { return roof_.push(x); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  Roofing roof_;
};

}  // namespace

Made make_RoofingFilter(std::size_t lp, std::size_t hp) {
  if (auto e = check_period(lp)) return *e;
  if (auto e = check_period(hp)) return *e;
  if (lp >= hp) return CoreError::invalid_period("lp_period must be strictly less than hp_period");
  return std::make_unique<RoofingFilter>(lp, hp);
}

}  // namespace tarvel
