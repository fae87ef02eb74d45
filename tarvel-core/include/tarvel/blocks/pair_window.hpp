// The last n pairs (a, b) of two aligned series with their means, variances and covariance from running
// sums of the values shifted by a reference pair (the first pair, then the window means at each exact
// re-summation, every n pushes). A series whose held values are all equal has variance and covariance
// exactly 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

struct PairValue {
  double a = 0, b = 0;
};

class PairMoments {
 public:
  // n >= 1.
  explicit PairMoments(std::size_t n) : ring_(n) {}

  void push(double a, double b) noexcept {
    if (!has_shift_) {
      ka_ = a;
      kb_ = b;
      has_shift_ = true;
    }
    equal_a_.push(a, ring_.capacity());
    equal_b_.push(b, ring_.capacity());
    if (std::optional<PairValue> old = ring_.push({a, b})) add(old->a - ka_, old->b - kb_, -1.0);
    add(a - ka_, b - kb_, 1.0);
    if (++since_resum_ == ring_.capacity()) {
      since_resum_ = 0;
      resum();
    }
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  std::size_t size() const noexcept { return ring_.size(); }
  bool full() const noexcept { return ring_.full(); }
  const Ring<PairValue>& window() const noexcept { return ring_; }
  bool constant_a() const noexcept { return equal_a_.covers(ring_.size()); }
  bool constant_b() const noexcept { return equal_b_.covers(ring_.size()); }

  // The following need size() >= 1; variances and covariance are population moments (divisor size()).
  double mean_a() const noexcept { return constant_a() ? equal_a_.last() : ka_ + sa_ / count(); }
  double mean_b() const noexcept { return constant_b() ? equal_b_.last() : kb_ + sb_ / count(); }
  double var_a() const noexcept { return constant_a() ? 0.0 : std::max(0.0, saa_ / count() - sq(sa_ / count())); }
  double var_b() const noexcept { return constant_b() ? 0.0 : std::max(0.0, sbb_ / count() - sq(sb_ / count())); }
  double cov() const noexcept {
    return constant_a() || constant_b() ? 0.0 : sab_ / count() - (sa_ / count()) * (sb_ / count());
  }
  // cov / var(b), the least-squares slope of a on b; 0 when b does not vary.
  double slope() const noexcept {
    const double vb = var_b();
    return vb > 0 ? cov() / vb : 0.0;
  }
  // cov / (sd a * sd b) limited to [-1, 1]; 0 when either does not vary.
  double correlation() const noexcept {
    const double d = var_a() * var_b();
    return d > 0 ? std::clamp(cov() / std::sqrt(d), -1.0, 1.0) : 0.0;
  }

 private:
  static double sq(double x) noexcept { return x * x; }
  double count() const noexcept { return static_cast<double>(ring_.size()); }
  void add(double da, double db, double sign) noexcept {
    sa_ += sign * da;
    sb_ += sign * db;
    saa_ += sign * da * da;
    sbb_ += sign * db * db;
    sab_ += sign * da * db;
  }
  void resum() noexcept {
    double ma = 0, mb = 0;
    ring_.for_each([&](const PairValue& p) {
      ma += p.a;
      mb += p.b;
    });
    ka_ = ma / count();
    kb_ = mb / count();
    sa_ = sb_ = saa_ = sbb_ = sab_ = 0;
    ring_.for_each([&](const PairValue& p) { add(p.a - ka_, p.b - kb_, 1.0); });
  }

  Ring<PairValue> ring_;
  double ka_ = 0, kb_ = 0;
  double sa_ = 0, sb_ = 0, saa_ = 0, sbb_ = 0, sab_ = 0;
  EqualRun equal_a_, equal_b_;
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

// The hedged spread a_i - beta b_i of every pair in the window, oldest first, beta = w.slope() (the
// least-squares slope of a on b over the window, 0 when b does not vary). `out` holds w.size() values.
// Also gives the size below which a spread's variation is rounding: a spread that is constant in exact
// arithmetic (b constant but for one bar, say) comes out of a - beta b with errors of the order of the
// prices' last digits, and a statistic of it would only measure them.
struct HedgedSpread {
  double beta;
  double noise;  // 1e-9 x the largest |a_i| + |beta b_i|
};
inline HedgedSpread hedged_spread(const PairMoments& w, double* out) noexcept {
  const double beta = w.slope();
  double scale = 0;
  std::size_t i = 0;
  w.window().for_each([&](const PairValue& p) {
    out[i++] = p.a - beta * p.b;
    scale = std::max(scale, std::fabs(p.a) + std::fabs(beta * p.b));
  });
  return {beta, 1e-9 * scale};
}

// The least-squares slope (with intercept) of s_t on s_t-1 over a series of n >= 3 values: the AR(1)
// coefficient. Nothing when the lagged values vary by no more than `noise` (root mean square).
inline std::optional<double> ar1_slope(const double* s, std::size_t n, double noise) noexcept {
  const double m = static_cast<double>(n - 1);
  double mx = 0, my = 0;
  for (std::size_t t = 1; t < n; ++t) {
    mx += s[t - 1];
    my += s[t];
  }
  mx /= m;
  my /= m;
  double sxx = 0, sxy = 0;
  for (std::size_t t = 1; t < n; ++t) {
    sxx += (s[t - 1] - mx) * (s[t - 1] - mx);
    sxy += (s[t - 1] - mx) * (s[t] - my);
  }
  if (!(sxx > m * noise * noise)) return std::nullopt;
  const double phi = sxy / sxx;
  if (!std::isfinite(phi)) return std::nullopt;
  return phi;
}

// Simple returns of two aligned price series: the pair of returns of each accepted pair after the
// first. When a previous price is 0 the return does not exist and nothing is returned (the prices
// still become the previous ones).
class PairReturns {
 public:
  std::optional<PairValue> push(double a, double b) noexcept {
    const std::optional<PairValue> prev = prev_;
    prev_ = PairValue{a, b};
    if (!prev || prev->a == 0 || prev->b == 0) return std::nullopt;
    return PairValue{a / prev->a - 1, b / prev->b - 1};
  }

 private:
  std::optional<PairValue> prev_;
};

// The value when it is finite: values near the largest double overflow the window's sums, and what
// they give is not published.
inline std::optional<double> finite_or_none(std::optional<double> v) noexcept {
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Base of the members that are one statistic of the pair window of the last n values as delivered:
// D::statistic(window, a, b) is called once the window is full, with the newest pair.
template <class D>
class PairWindowIndicator : public PairIndicator<D> {
 public:
  explicit PairWindowIndicator(std::size_t n) : w_(n) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    w_.push(a, b);
    if (!w_.full()) return std::nullopt;
    return finite_or_none(static_cast<D*>(this)->statistic(w_, a, b));
  }
  std::size_t warmup_period() const noexcept override { return w_.period(); }

 private:
  PairMoments w_;
};

// Base of the members that are one statistic of a window of the last k pairs of simple returns (k + 1
// bars): D::statistic(window) is called once the window is full.
template <class D>
class ReturnWindowIndicator : public PairIndicator<D> {
 public:
  explicit ReturnWindowIndicator(std::size_t k) : w_(k) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    const std::optional<PairValue> r = returns_.push(a, b);
    if (!r) return std::nullopt;
    w_.push(r->a, r->b);
    if (!w_.full()) return std::nullopt;
    return finite_or_none(static_cast<D*>(this)->statistic(w_));
  }
  std::size_t warmup_period() const noexcept override { return w_.period() + 1; }

 private:
  PairReturns returns_;
  PairMoments w_;
};

// Base of the members that are one statistic of the hedged spread of the last n pairs (hedged_spread):
// D::statistic(spread, n, noise) is called once the window is full, the spread oldest first.
template <class D>
class HedgedSpreadIndicator : public PairIndicator<D> {
 public:
  explicit HedgedSpreadIndicator(std::size_t n) : w_(n), spread_(std::make_unique<double[]>(n)) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    w_.push(a, b);
    if (!w_.full()) return std::nullopt;
    const HedgedSpread h = hedged_spread(w_, spread_.get());
    return finite_or_none(static_cast<D*>(this)->statistic(spread_.get(), w_.size(), h.noise));
  }
  std::size_t warmup_period() const noexcept override { return w_.period(); }

 private:
  PairMoments w_;
  std::unique_ptr<double[]> spread_;
};

}  // namespace tarvel
