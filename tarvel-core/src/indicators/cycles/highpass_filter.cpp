// Ehlers' two-pole high-pass filter of the close with cut-off period P: what is left after the
// cycles longer than P are removed; 0 on the first two closes.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

class HighpassFilter final : public CloseIndicator<HighpassFilter> {
 public:
  explicit HighpassFilter(std::size_t p) : filter_(static_cast<double>(p)) {}
  std::optional<double> on_close(double x) noexcept { return filter_.push(x); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  HighpassFilter2 filter_;
};

}  // namespace

Made make_HighpassFilter(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<HighpassFilter>(p);
}

}  // namespace tarvel
