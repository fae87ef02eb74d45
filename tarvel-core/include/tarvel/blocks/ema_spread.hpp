// Differences of exponential averages: the fast-minus-slow spread (absolute or as a percentage of the
// slow average) and a signal line over a spread, the state of the MACD and PPO members.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {

// Two seeded EMAs fed with every input; fast - slow (or 100 (fast - slow) / slow) once both are seeded.
class EmaSpread {
 public:
  enum class Kind { Difference, Percent };

  // fast, slow >= 1.
  EmaSpread(std::size_t fast, std::size_t slow, Kind kind = Kind::Difference) noexcept
      : fast_(fast), slow_(slow), kind_(kind) {}

  // The spread once both averages are seeded; in percent, 0 when the slow average is 0. A spread
  // that overflows to a non-finite value gives nothing (both averages have still advanced).
  std::optional<double> push(double x) noexcept {
    const std::optional<double> f = fast_.push(x);
    const std::optional<double> s = slow_.push(x);
    if (!f || !s) return std::nullopt;
    return of(*f, *s);
  }

  // The spread of the averages f (fast) and s (slow), or nothing when it is not finite.
  std::optional<double> of(double f, double s) const noexcept {
    double v = f - s;
    if (kind_ == Kind::Percent) v = s == 0 ? 0.0 : 100.0 * v / s;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }

  // Inputs until the first spread: the larger period.
  std::size_t period() const noexcept { return std::max(fast_.period(), slow_.period()); }

 private:
  friend class SpreadWithSignal;

  SeededEma fast_;
  SeededEma slow_;
  Kind kind_;
};

// A line, its seeded EMA (the signal) and their difference (the histogram).
struct SignalLines {
  double line;
  double signal;
  double histogram;
};

class SignalLine {
 public:
  // n >= 1.
  explicit SignalLine(std::size_t n) noexcept : signal_(n) {}

  // Feeds a finite line value to the signal; all three lines once the signal is seeded.
  std::optional<SignalLines> push(std::optional<double> line) noexcept {
    if (!line || !std::isfinite(*line)) return std::nullopt;
    const std::optional<double> s = signal_.push(*line);
    if (!s) return std::nullopt;
    return SignalLines{*line, *s, *line - *s};
  }

  std::size_t period() const noexcept { return signal_.period(); }

 private:
  friend class SpreadWithSignal;
  SeededEma signal_;
};

// The MACD state: an EmaSpread and the signal over it. Warm-up max(fast, slow) + signal - 1.
class SpreadWithSignal {
 public:
  SpreadWithSignal(std::size_t fast, std::size_t slow, std::size_t signal,
                   EmaSpread::Kind kind = EmaSpread::Kind::Difference) noexcept
      : spread_(fast, slow, kind), signal_(signal) {}

  std::optional<SignalLines> push(double x) noexcept { return signal_.push(spread_.push(x)); }
  std::size_t period() const noexcept { return spread_.period() + signal_.period() - 1; }

  // push() for each finite x[i] of a block, and put(i, lines) with what it gives (nothing for a value
  // that is not finite, which is not pushed). Once the three averages are seeded they are locals while
  // the block runs, so that they stay in registers.
  template <class Put>
  TARVEL_BLOCK_LOOP void push_finite_block(const double* x, std::size_t count, Put&& put) noexcept {
    SeededEma& fast = spread_.fast_;
    SeededEma& slow = spread_.slow_;
    SeededEma& signal = signal_.signal_;
    std::size_t i = 0;
    for (; i < count && !(fast.seeded() && slow.seeded() && signal.seeded()); ++i)
      put(i, std::isfinite(x[i]) ? push(x[i]) : std::nullopt);
    if (i == count) return;
    const EmaStep fast_step = fast.step(), slow_step = slow.step(), signal_step = signal.step();
    double f = fast.value(), s = slow.value(), g = signal.value();
    for (; i < count; ++i) {
      const double xi = x[i];
      if (!std::isfinite(xi)) {
        put(i, std::optional<SignalLines>());
        continue;
      }
      f = fast_step(f, xi);
      s = slow_step(s, xi);
      const std::optional<double> line = spread_.of(f, s);
      if (!line) {  // the signal does not take it (SignalLine::push)
        put(i, std::optional<SignalLines>());
        continue;
      }
      g = signal_step(g, *line);
      put(i, std::optional<SignalLines>(SignalLines{*line, g, *line - g}));
    }
    fast.take(f);
    slow.take(s);
    signal.take(g);
  }

 private:
  EmaSpread spread_;
  SignalLine signal_;
};

// Base of the single-line close members on these blocks: the spread itself (Apo, Ppo) or the histogram
// of a spread and its signal (MacdHistogram, PpoHistogram), in the spread's kind.
template <class D, EmaSpread::Kind kKind>
class SpreadLine : public CloseIndicator<D> {
 public:
  SpreadLine(std::size_t fast, std::size_t slow) noexcept : spread_(fast, slow, kKind) {}
  std::optional<double> on_close(double x) noexcept { return spread_.push(x); }
  std::size_t warmup_period() const noexcept override { return spread_.period(); }

 private:
  EmaSpread spread_;
};

template <class D, EmaSpread::Kind kKind>
class SpreadHistogram : public CloseIndicator<D> {
 public:
  SpreadHistogram(std::size_t fast, std::size_t slow, std::size_t signal) noexcept : lines_(fast, slow, signal, kKind) {}
  std::optional<double> on_close(double x) noexcept {
    const std::optional<SignalLines> l = lines_.push(x);
    if (!l) return std::nullopt;
    return l->histogram;
  }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    lines_.push_finite_block(x.data(), x.size(), [&](std::size_t i, const std::optional<SignalLines>& l) noexcept {
      out.put(i, l ? std::optional<double>(l->histogram) : std::nullopt);
    });
  }
  std::size_t warmup_period() const noexcept override { return lines_.period(); }

 private:
  SpreadWithSignal lines_;
};

}  // namespace tarvel
