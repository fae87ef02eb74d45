// Moving median: the middle close of the last n, or the midpoint of the two middle ones for even n.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sorted_window.hpp"

namespace tarvel {
namespace {

class MedianMa final : public CloseIndicator<MedianMa> {
 public:
  explicit MedianMa(std::size_t n) : window_(n) {}
  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    return window_.median();
  }
  std::size_t warmup_period() const noexcept override { return window_.capacity(); }

 private:
  SortedWindow window_;
};

}  // namespace

Made make_MedianMa(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MedianMa>(n);
}

}  // namespace tarvel
