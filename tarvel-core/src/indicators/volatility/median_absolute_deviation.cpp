// Median absolute deviation of the last n closes: the median of |x - median| over the window (raw, not
// scaled to a normal standard deviation).
#include <algorithm>
#include <span>

#include "tarvel/blocks/sorted_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

// The deviations from the median grow outwards from it on both sides of the sorted values, so the
// k smallest are found by merging the two sides from the middle: O(n), no sorting, no buffer.
double median_of_deviations(std::span<const double> s, double median) noexcept {
  const std::size_t n = s.size();
  std::size_t right = static_cast<std::size_t>(std::lower_bound(s.begin(), s.end(), median) - s.begin());
  std::size_t left = right;  // s[left - 1] is the next value below
  double previous = 0, current = 0;
  for (std::size_t taken = 0; taken <= n / 2; ++taken) {
    previous = current;
    const bool take_left = left > 0 && (right == n || median - s[left - 1] <= s[right] - median);
    current = take_left ? median - s[--left] : s[right++] - median;
  }
  return n % 2 == 1 ? current : safe_mid(previous, current);
}

class MedianAbsoluteDeviation final : public WindowStatistic<MedianAbsoluteDeviation, SortedWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const SortedWindow& w, double) noexcept {
    return median_of_deviations(w.sorted(), w.median());
  }
};

}  // namespace

Made make_MedianAbsoluteDeviation(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MedianAbsoluteDeviation>(n);
}

}  // namespace tarvel
