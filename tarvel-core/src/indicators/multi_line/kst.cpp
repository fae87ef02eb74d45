// Pring's know sure thing: KST = 1 x SMA(ROC(r1), s1) + 2 x SMA(ROC(r2), s2) + 3 x SMA(ROC(r3), s3)
// + 4 x SMA(ROC(r4), s4) of the close, ROC(r) = 100 (x - x r closes ago) / (x r closes ago), 0 when
// that close is 0; signal = SMA of KST over the ninth period. Parameters r1 .. r4, s1 .. s4, signal.
#include <algorithm>
#include <array>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/rolling_mean.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

// The rate of change over r closes, smoothed by a rolling mean of s values.
class KstSmoothedRoc {
 public:
  KstSmoothedRoc(std::size_t r, std::size_t s) : closes_(r + 1), mean_(s) {}
  std::optional<double> push(double x) noexcept {
    closes_.push(x);
    if (!closes_.full()) return std::nullopt;
    const double base = closes_.oldest();
    return feed_finite(mean_, base == 0 ? 0.0 : 100.0 * (x - base) / base);
  }
  std::size_t period() const noexcept { return closes_.capacity() + mean_.period() - 1; }

 private:
  RingWindow closes_;
  RollingMean mean_;
};

class Kst final : public CloseIndicator<Kst> {
 public:
  Kst(const std::array<std::size_t, 9>& p)
      : parts_{KstSmoothedRoc(p[0], p[4]), KstSmoothedRoc(p[1], p[5]), KstSmoothedRoc(p[2], p[6]), KstSmoothedRoc(p[3], p[7])},
        signal_(p[8]) {}
  std::optional<double> on_close(double x) noexcept {
    double kst = 0;
    bool ready = true;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      const std::optional<double> v = parts_[i].push(x);
      if (v) kst += static_cast<double>(i + 1) * *v;
      ready = ready && v.has_value();
    }
    if (!ready) return std::nullopt;
    const std::optional<double> signal = feed_finite(signal_, std::optional<double>(kst));
    if (!signal) return std::nullopt;
    return publish_finite(out_, kst, *signal);
  }
  std::size_t warmup_period() const noexcept override {
    std::size_t longest = 0;
    for (const KstSmoothedRoc& p : parts_) longest = std::max(longest, p.period());
    return longest + signal_.period() - 1;
  }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  std::array<KstSmoothedRoc, 4> parts_;
  RollingMean signal_;
  OutputsOf<TypeId::Kst> out_;
};

}  // namespace

Made make_Kst(std::size_t r1, std::size_t r2, std::size_t r3, std::size_t r4, std::size_t s1, std::size_t s2,
              std::size_t s3, std::size_t s4, std::size_t signal) {
  if (auto e = check_periods({r1, r2, r3, r4, s1, s2, s3, s4, signal})) return *e;
  return std::make_unique<Kst>(std::array<std::size_t, 9>{r1, r2, r3, r4, s1, s2, s3, s4, signal});
}

}  // namespace tarvel
