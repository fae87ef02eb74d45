// Naked points of control: the candles are taken in consecutive blocks of n; when a block is complete,
// the centre of the busiest bin of its volume profile over b bins (its POC) becomes a naked POC. A
// naked POC that a later candle's low-high range reaches has been traded through and is dropped. The
// value is the naked POC nearest to the close (the more recent one on ties); no value while none is
// left. At most n naked POCs are kept, the oldest forgotten first. O(n x covered bins + b) once per
// block and O(n) per bar.
#include <cmath>
#include <memory>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {
namespace {

class NakedPoc final : public CandleIndicator<NakedPoc> {
 public:
  NakedPoc(std::size_t n, std::size_t b)
      : profile_(n, b, PriceProfile::Weight::Volume), naked_(std::make_unique<double[]>(n)), cap_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    std::size_t kept = 0;  // drop the ones this candle trades through, keeping the order
    for (std::size_t i = 0; i < count_; ++i)
      if (naked_[i] < c.low || naked_[i] > c.high) naked_[kept++] = naked_[i];
    count_ = kept;
    profile_.add(c);
    if (++in_block_ == cap_) {
      in_block_ = 0;
      profile_.build();
      if (count_ == cap_) {
        for (std::size_t i = 1; i < count_; ++i) naked_[i - 1] = naked_[i];
        --count_;
      }
      naked_[count_++] = profile_.centre(profile_.poc());
    }
    if (count_ == 0) return std::nullopt;
    std::size_t best = count_ - 1;
    for (std::size_t i = count_ - 1; i-- > 0;)
      if (std::fabs(naked_[i] - c.close) < std::fabs(naked_[best] - c.close)) best = i;
    return naked_[best];
  }
  std::size_t warmup_period() const noexcept override { return cap_; }

 private:
  PriceProfile profile_;
  std::unique_ptr<double[]> naked_;  // oldest first
  std::size_t cap_, count_ = 0, in_block_ = 0;
};

}  // namespace

Made make_NakedPoc(std::size_t n, std::size_t b) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<NakedPoc>(n, b);
}

}  // namespace tarvel
