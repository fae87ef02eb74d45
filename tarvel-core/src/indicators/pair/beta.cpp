// Beta of the close against the reference close over the last n bars: cov(a, b) / var(b) of the values
// as delivered (price levels, not returns), population moments; 0 when the reference does not vary.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class Beta final : public PairIndicator<Beta> {
 public:
  explicit Beta(std::size_t n) : w_(n) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    w_.push(a, b);
    if (!w_.full()) return std::nullopt;
    return w_.slope();
  }
  std::size_t warmup_period() const noexcept override { return w_.period(); }

 private:
  PairMoments w_;
};

}  // namespace

Made make_Beta(std::size_t n) {
  if (auto e = check_period(n, 2, "beta needs period >= 2")) return *e;
  return std::make_unique<Beta>(n);
}

}  // namespace tarvel
