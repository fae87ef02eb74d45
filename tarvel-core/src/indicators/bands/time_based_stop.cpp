// Time-based stop: the share of a holding-time budget of n bars used so far, min(bars / n, 1).
#include <algorithm>

#include "bands_common.hpp"

namespace tarvel {
namespace {

class TimeBasedStop final : public CandleLine<TimeBasedStop> {
 public:
  explicit TimeBasedStop(std::size_t n) : n_(static_cast<double>(n)) {}

  std::optional<double> line(const Candle&) noexcept {
    if (count_ < n_) ++count_;
    return std::min(count_ / n_, 1.0);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double n_;
  double count_ = 0;
};

}  // namespace

Made make_TimeBasedStop(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TimeBasedStop>(n);
}

}  // namespace tarvel
