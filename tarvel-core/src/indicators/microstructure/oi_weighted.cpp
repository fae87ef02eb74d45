// Open-interest-weighted mark price over the whole run: sum(M x OI) / sum(OI); the mark itself while no
// open interest has been seen, and exactly the mark while it has never changed. A sum that overflows is
// no value.
#include <cstddef>
#include <limits>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class OIWeighted final : public DerivativesIndicator<OIWeighted> {
 public:
  std::optional<double> on_tick(const DerivativesTick& d) noexcept {
    weighted_ += d.mark_price * d.open_interest;
    interest_ += d.open_interest;
    marks_.push(d.mark_price, std::numeric_limits<std::size_t>::max());
    ++count_;
    if (!(interest_ > 0) || marks_.covers(count_)) return finite_value(d.mark_price);
    return finite_value(weighted_ / interest_);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double weighted_ = 0, interest_ = 0;  // sum(M x OI), sum(OI)
  EqualRun marks_;
  std::size_t count_ = 0;  // observations so far
};

}  // namespace

Made make_OIWeighted() { return std::make_unique<OIWeighted>(); }

}  // namespace tarvel
