// Vortex indicator: from the second candle, VM+ = |high - previous low|, VM- = |low - previous high|
// and the true range enter windows of n; plus = sum VM+ / sum TR and minus = sum VM- / sum TR, both 0
// when the window holds no range.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Vortex final : public CandleIndicator<Vortex> {
 public:
  explicit Vortex(std::size_t n) : plus_(n), minus_(n), range_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const bool first = !tr_.has_previous();
    const double tr = tr_.push(c);
    const double vm_plus = std::fabs(c.high - previous_low_);
    const double vm_minus = std::fabs(c.low - previous_high_);
    previous_high_ = c.high;
    previous_low_ = c.low;
    if (first) return std::nullopt;
    plus_.push(vm_plus);
    minus_.push(vm_minus);
    const std::optional<double> r = range_.push(tr);
    if (!r) return std::nullopt;
    if (*r == 0) return publish_finite(out_, 0.0, 0.0);
    return publish_finite(out_, plus_.sum() / *r, minus_.sum() / *r);
  }
  std::size_t warmup_period() const noexcept override { return range_.period() + 1; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  TrueRange tr_;
  double previous_high_ = 0;
  double previous_low_ = 0;
  NonNegativeRollingSum plus_;
  NonNegativeRollingSum minus_;
  NonNegativeRollingSum range_;
  OutputsOf<TypeId::Vortex> out_;
};

}  // namespace

Made make_Vortex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Vortex>(n);
}

}  // namespace tarvel
