// Triangular moving average: a simple mean of simple means, of lengths n - floor(n / 2) and
// floor(n / 2) + 1, which weights the window 1, 2, ..., 2, 1 (TA-Lib's TRIMA).
#include <algorithm>
#include <array>
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class Trima final : public CloseIndicator<Trima> {
 public:
  explicit Trima(std::size_t n) : first_(n - n / 2), second_(n / 2 + 1) {}
  std::optional<double> on_close(double x) noexcept { return feed_finite(second_, first_.push(x)); }
  // Each mean over a stretch of the block in its own loop, the first's values kept between them: the
  // second skips what the first did not give, as feed_finite does.
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    for (std::size_t from = 0; from < x.size(); from += kStretch) {
      const std::size_t size = std::min(kStretch, x.size() - from);
      first_.push_finite_block(x.data() + from, size, means_.data(), given_.data());
      second_.push_finite_block(means_.data(), size, out.values + from, out.present + from);
    }
  }
  std::size_t warmup_period() const noexcept override { return first_.period() + second_.period() - 1; }

 private:
  static constexpr std::size_t kStretch = 256;
  RollingSum first_;
  RollingSum second_;
  std::array<double, kStretch> means_;  // the first mean's values over a stretch (NaN where none)
  std::array<std::uint8_t, kStretch> given_;
};

}  // namespace

Made make_Trima(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Trima>(n);
}

}  // namespace tarvel
