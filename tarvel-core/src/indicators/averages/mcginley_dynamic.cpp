// McGinley dynamic: an average that speeds up when price runs away from it, md += (x - md) /
// (0.6 n (x / md)^4), seeded with the mean of the first n closes.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/seed_mean.hpp"

namespace tarvel {
namespace {

class McGinleyDynamic final : public CloseIndicator<McGinleyDynamic> {
 public:
  explicit McGinleyDynamic(std::size_t n) : seed_(n), scale_(0.6 * static_cast<double>(n)) {}

  std::optional<double> on_close(double x) noexcept {
    if (!md_) {
      md_ = seed_.push(x);
      return md_;
    }
    double& md = *md_;
    // The ratio only means something for positive prices; otherwise the line holds.
    if (x > 0 && md > 0) {
      const double r2 = (x / md) * (x / md);
      md += (x - md) / (scale_ * r2 * r2);
    }
    return md;
  }
  std::size_t warmup_period() const noexcept override { return seed_.period(); }

 private:
  SeedMean seed_;
  double scale_;  // 0.6 n
  std::optional<double> md_;
};

}  // namespace

Made make_McGinleyDynamic(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<McGinleyDynamic>(n);
}

}  // namespace tarvel
