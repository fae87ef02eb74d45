// Midpoint: halfway between the highest and the lowest of the last n closes (TA-Lib's MIDPOINT).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class MidPoint final : public CloseIndicator<MidPoint> {
 public:
  explicit MidPoint(std::size_t n) : range_(n) {}
  std::optional<double> on_close(double x) noexcept { return range_.push_mid(x, x); }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    const auto pair = [&](std::size_t i, double& high, double& low) noexcept {
      high = low = x[i];
      return std::isfinite(x[i]);
    };
    range_.push_mid_block(x.size(), pair, out.values, out.present);
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  SlidingRange range_;
};

}  // namespace

Made make_MidPoint(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MidPoint>(n);
}

}  // namespace tarvel
