// Quartile bands: the third quartile, the median and the first quartile of the last n closes (linear
// interpolation between order statistics).
#include "bands_common.hpp"
#include "tarvel/blocks/sorted_window.hpp"

namespace tarvel {
namespace {

class QuartileBands final : public CloseLines<QuartileBands, TypeId::QuartileBands> {
 public:
  explicit QuartileBands(std::size_t n) : window_(n) {}

  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    return publish(window_.quantile(0.75), window_.median(), window_.quantile(0.25));
  }
  std::size_t warmup_period() const noexcept override { return window_.capacity(); }

 private:
  SortedWindow window_;
};

}  // namespace

Made make_QuartileBands(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<QuartileBands>(n);
}

}  // namespace tarvel
