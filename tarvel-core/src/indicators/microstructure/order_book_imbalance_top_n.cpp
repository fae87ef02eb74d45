// Book imbalance over the first n levels of each side (fewer where a side is shorter): (B - A) / (B + A);
// 0 when those levels hold no size. O(n) per bar.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class OrderBookImbalanceTopN final : public BookIndicator<OrderBookImbalanceTopN> {
 public:
  explicit OrderBookImbalanceTopN(std::size_t n) noexcept : n_(n) {}
  std::optional<double> on_book(const BookView& b) noexcept { return depth_imbalance(b, n_); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  std::size_t n_;  // levels per side
};

}  // namespace

Made make_OrderBookImbalanceTopN(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<OrderBookImbalanceTopN>(n);
}

}  // namespace tarvel
