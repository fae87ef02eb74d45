// Maximum or minimum of the last n values in amortised O(1) per push: a monotonic deque kept in a
// fixed ring of n slots (the deque never holds more than n entries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarvel {

// Better(a, b) is true when a is strictly more extreme than b. On ties the newest value is the
// extreme unless kNewestOnTie is false. Inputs are expected to be finite.
template <class Better, bool kNewestOnTie = true>
class SlidingExtreme {
 public:
  // n >= 1.
  explicit SlidingExtreme(std::size_t n) : slots_(std::make_unique<Entry[]>(n)), n_(n) {}

  void push(double x) noexcept {
    if (size_ > 0 && slots_[front_].seq + n_ <= seq_) pop_front();
    while (size_ > 0 && displaces(x, slots_[back()].value)) --size_;
    slots_[wrap(front_ + size_)] = {seq_, x};
    ++size_;
    ++seq_;
  }

  // Empties the deque as if `pushes` values had been pushed and all of them had left it: the next
  // push counts as push number pushes + 1. For hosts that rebuild it from the last n values.
  void restart(std::uint64_t pushes) noexcept {
    front_ = size_ = 0;
    seq_ = pushes;
  }
  // Values pushed so far.
  std::uint64_t pushes() const noexcept { return seq_; }

  std::size_t period() const noexcept { return n_; }
  // True once n values have been pushed.
  bool full() const noexcept { return seq_ >= n_; }
  // The extreme of the last min(pushes, n) values; needs at least one push.
  double value() const noexcept { return slots_[front_].value; }
  // Pushes since the extreme arrived: 0 when it is the newest value.
  std::size_t ago() const noexcept { return static_cast<std::size_t>(seq_ - 1 - slots_[front_].seq); }

 private:
  struct Entry {
    std::uint64_t seq;
    double value;
  };

  static bool displaces(double x, double held) noexcept {
    if constexpr (kNewestOnTie)
      return !Better{}(held, x);
    else
      return Better{}(x, held);
  }
  std::size_t wrap(std::size_t i) const noexcept { return i >= n_ ? i - n_ : i; }
  std::size_t back() const noexcept { return wrap(front_ + size_ - 1); }
  void pop_front() noexcept {
    front_ = wrap(front_ + 1);
    --size_;
  }

  std::unique_ptr<Entry[]> slots_;
  std::size_t n_;
  std::size_t front_ = 0;
  std::size_t size_ = 0;
  std::uint64_t seq_ = 0;  // pushes so far
};

using SlidingMax = SlidingExtreme<std::greater<>>;
using SlidingMin = SlidingExtreme<std::less<>>;

}  // namespace tarvel
