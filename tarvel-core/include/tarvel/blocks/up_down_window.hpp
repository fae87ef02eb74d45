// Two rolling sums of non-negative terms over the same n bars, one for the upward and one for the
// downward part of a move (gains and losses, positive and negative money flow, buying and selling
// pressure), and the share of the upward part.
#pragma once

#include <cstddef>

#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {

class UpDownWindow {
 public:
  // n >= 1 bars; both sums are re-summed every n pushes.
  explicit UpDownWindow(std::size_t n) : up_(n, n), down_(n, n) {}

  // up, down >= 0. True once n pairs are held.
  bool push(double up, double down) noexcept {
    up_.push(up);
    down_.push(down);
    return up_.full();
  }

  // The state of a full window as a value, for block loops (see RollingSum::Held).
  struct Held {
    NonNegativeRollingSum::Held up_sum, down_sum;

    void push(double up, double down) noexcept {
      up_sum.push(up);
      down_sum.push(down);
    }
    double up() const noexcept { return up_sum.sum(); }
    double down() const noexcept { return down_sum.sum(); }
  };
  // Only once full.
  Held held() noexcept { return {up_.held(), down_.held()}; }
  void keep(const Held& h) noexcept {
    up_.keep(h.up_sum);
    down_.keep(h.down_sum);
  }

  std::size_t period() const noexcept { return up_.period(); }
  bool full() const noexcept { return up_.full(); }
  double up() const noexcept { return up_.sum(); }
  double down() const noexcept { return down_.sum(); }
  // scale * up / (up + down); scale / 2 when both sums are exactly 0.
  double share(double scale) const noexcept {
    const double total = up() + down();
    return total == 0 ? scale / 2 : scale * up() / total;
  }

 private:
  NonNegativeRollingSum up_;
  NonNegativeRollingSum down_;
};

}  // namespace tarvel
