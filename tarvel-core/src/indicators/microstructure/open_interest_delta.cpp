// Change of the open interest since the previous observation (the first one only records).
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class OpenInterestDelta final : public DerivativesIndicator<OpenInterestDelta> {
 public:
  std::optional<double> on_tick(const DerivativesTick& d) noexcept {
    const double previous = previous_;
    const bool first = !has_previous_;
    previous_ = d.open_interest;
    has_previous_ = true;
    if (first) return std::nullopt;
    return finite_value(d.open_interest - previous);
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  double previous_ = 0;
  bool has_previous_ = false;
};

}  // namespace

Made make_OpenInterestDelta() { return std::make_unique<OpenInterestDelta>(); }

}  // namespace tarvel
