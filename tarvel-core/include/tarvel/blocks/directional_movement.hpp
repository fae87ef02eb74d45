// Wilder's directional movement: the per-candle +DM, -DM and true range, their Wilder running sums,
// the directional indicators +DI and -DI and the directional index DX. Shared by PlusDm, MinusDm,
// PlusDi, MinusDi, Dx, Adx and Adxr.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/true_range.hpp"
#include "tarvel/blocks/wilder.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

struct DirectionalMoves {
  double plus;   // +DM
  double minus;  // -DM
  double range;  // true range
};

// The moves of a candle against the previous one; nothing for the first candle.
class DirectionalMovement {
 public:
  std::optional<DirectionalMoves> push(const Candle& c) noexcept {
    const double tr = range_.push(c);
    const bool first = !has_previous_;
    const double up = c.high - previous_high_;
    const double down = previous_low_ - c.low;
    previous_high_ = c.high;
    previous_low_ = c.low;
    has_previous_ = true;
    if (first) return std::nullopt;
    return DirectionalMoves{up > down && up > 0 ? up : 0.0, down > up && down > 0 ? down : 0.0, tr};
  }

 private:
  TrueRange range_;
  double previous_high_ = 0;
  double previous_low_ = 0;
  bool has_previous_ = false;
};

// +DI and -DI from their smoothed sums, and DX from them.
struct DirectionalIndex {
  double plus_di;
  double minus_di;
  double dx;
};

// 100 sum / TR sum for each side, both 0 when the TR sum is 0; DX = 100 |+DI - -DI| / (+DI + -DI), 0
// when that sum is 0.
inline DirectionalIndex directional_index(double plus_sum, double minus_sum, double range_sum) noexcept {
  DirectionalIndex d{0, 0, 0};
  if (range_sum != 0) {
    d.plus_di = 100.0 * plus_sum / range_sum;
    d.minus_di = 100.0 * minus_sum / range_sum;
  }
  const double total = d.plus_di + d.minus_di;
  if (total != 0) d.dx = 100.0 * std::fabs(d.plus_di - d.minus_di) / total;
  return d;
}

// Wilder running sums of +DM, -DM and TR over n moves (the plain sums for the first n, then
// S - S / n + value): their values from the candle after the first n moves, i.e. the (n + 1)-th.
class SmoothedDirectionalMovement {
 public:
  struct Sums {
    double plus;
    double minus;
    double range;
  };

  // n >= 1.
  explicit SmoothedDirectionalMovement(std::size_t n) noexcept : plus_(n), minus_(n), range_(n) {}

  std::optional<Sums> push(const Candle& c) noexcept {
    const std::optional<DirectionalMoves> m = moves_.push(c);
    if (!m) return std::nullopt;
    const std::optional<double> p = plus_.push(m->plus);
    const std::optional<double> q = minus_.push(m->minus);
    const std::optional<double> r = range_.push(m->range);
    if (!p) return std::nullopt;
    return Sums{*p, *q, *r};
  }

  std::size_t period() const noexcept { return plus_.period(); }

 private:
  DirectionalMovement moves_;
  WilderSum plus_;
  WilderSum minus_;
  WilderSum range_;
};

// The directional index of each candle from the (n + 1)-th on.
class DirectionalSystem {
 public:
  explicit DirectionalSystem(std::size_t n) noexcept : sums_(n) {}

  std::optional<DirectionalIndex> push(const Candle& c) noexcept {
    const auto s = sums_.push(c);
    if (!s) return std::nullopt;
    return directional_index(s->plus, s->minus, s->range);
  }

  std::size_t period() const noexcept { return sums_.period(); }

 private:
  SmoothedDirectionalMovement sums_;
};

// ADX: the mean of the first n DX values, then Wilder's average (adx (n - 1) + dx) / n, a plain product,
// sum and division; from the 2n-th candle. The +DI and -DI of the same candle come with it.
class AverageDirectionalIndex {
 public:
  struct Lines {
    double plus_di;
    double minus_di;
    double adx;
  };

  explicit AverageDirectionalIndex(std::size_t n) noexcept : system_(n), adx_(n) {}

  std::optional<Lines> push(const Candle& c) noexcept {
    const std::optional<DirectionalIndex> d = system_.push(c);
    if (!d) return std::nullopt;
    const std::optional<double> a = adx_.push(d->dx);
    if (!a) return std::nullopt;
    return Lines{d->plus_di, d->minus_di, *a};
  }

  // Candles until the first ADX.
  std::size_t period() const noexcept { return 2 * system_.period(); }

 private:
  DirectionalSystem system_;
  DividedWilderAverage adx_;
};

// Base of the single-line directional members: Block (SmoothedDirectionalMovement or DirectionalSystem)
// over n; the value D::pick(block value) from the (n + 1)-th candle.
template <class D, class Block>
class DirectionalLine : public CandleIndicator<D> {
 public:
  explicit DirectionalLine(std::size_t n) noexcept : block_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto v = block_.push(c);
    if (!v) return std::nullopt;
    const double x = D::pick(*v);
    if (!std::isfinite(x)) return std::nullopt;  // sums beyond the double range
    return x;
  }
  std::size_t warmup_period() const noexcept override { return block_.period() + 1; }

 private:
  Block block_;
};

}  // namespace tarvel
