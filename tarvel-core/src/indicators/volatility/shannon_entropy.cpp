// Shannon entropy of the last n closes, in bits: the closes are counted into `bins` equal-width bins
// spanning the window's minimum to maximum and H = -sum p log2 p over the occupied bins; 0 over a
// constant window. Ranges from 0 to log2(min(n, bins)).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class ShannonEntropy final : public CloseIndicator<ShannonEntropy> {
 public:
  ShannonEntropy(std::size_t n, std::size_t bins) : window_(n), range_(n), counts_(bins), occupied_(n) {}

  // O(n) per bar whatever the bin count: only the bins the window's values fall into are counted,
  // summed and cleared again.
  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    range_.push(x, x);
    if (!window_.full()) return std::nullopt;
    const double lo = range_.min(), width = range_.max() - lo;
    if (!(width > 0)) return 0.0;
    const double bins = static_cast<double>(counts_.size());
    std::size_t used = 0;
    window_.for_each([&](double v) {
      const double at = std::floor((v - lo) / width * bins);  // the maximum lands on bins: last bin
      const std::size_t bin = std::min(counts_.size() - 1, static_cast<std::size_t>(at));
      if (counts_[bin]++ == 0) occupied_[used++] = bin;
    });
    const double n = static_cast<double>(window_.size());
    double h = 0;
    for (std::size_t i = 0; i < used; ++i) {
      std::uint32_t& k = counts_[occupied_[i]];
      const double p = static_cast<double>(k) / n;
      h -= p * std::log2(p);
      k = 0;
    }
    return h;
  }
  std::size_t warmup_period() const noexcept override { return window_.capacity(); }

 private:
  RingWindow window_;
  SlidingRange range_;
  std::vector<std::uint32_t> counts_;   // one per bin, all 0 between bars; a window holds at most 2^24 values
  std::vector<std::size_t> occupied_;  // the bins counted this bar, in order of first use
};

}  // namespace

Made make_ShannonEntropy(std::size_t n, std::size_t bins) {
  if (auto e = check_period(n)) return *e;
  if (auto e = check_period(bins, 2, "Shannon entropy needs bins >= 2")) return *e;
  return std::make_unique<ShannonEntropy>(n, bins);
}

}  // namespace tarvel
