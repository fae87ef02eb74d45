// The shared window blocks, each against a direct recomputation over the same window.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tarvel/blocks/ehlers_filters.hpp"
#include "tarvel/blocks/hilbert_phase.hpp"
#include "tarvel/blocks/least_squares.hpp"
#include "tarvel/blocks/pair_window.hpp"
#include "tarvel/blocks/price_profile.hpp"
#include "tarvel/blocks/relative_volume.hpp"
#include "tarvel/blocks/delta_window.hpp"
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/session.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"
#include "tarvel/blocks/sma_spread.hpp"
#include "tarvel/blocks/sorted_window.hpp"
#include "tarvel/blocks/swing_tracker.hpp"
#include "tarvel/blocks/true_range.hpp"
#include "tarvel/blocks/up_down_sums.hpp"
#include "tarvel/blocks/valid_runs.hpp"
#include "tarvel/blocks/weighted_window.hpp"
#include "tarvel/blocks/wilder.hpp"
#include "tarvel/candle_columns.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

// Quiet NaN and infinity stand for the values that are not finite: gaps in the block-loop input,
// and the two outer ends of the total-order list.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Small integers, to get many ties.
std::vector<double> random_ties(std::size_t count, unsigned seed) {
  // The generator is seeded, so a given seed always yields the same sequence. Values come from the
  // seven integers -3..3, so any window of eight or more must hold a repeat.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> d(-3, 3);
  std::vector<double> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(d(gen));
  return out;
}

// The last min(n, end) values of xs[0, end).
std::vector<double> tail(const std::vector<double>& xs, std::size_t end, std::size_t n) {
  // Before the window fills, end is below n and the whole prefix is returned. For example, end 2
  // and n 5 give xs[0..1], while end 10 and n 3 give xs[7..9]. This matches what a block holds
  // during its warm-up.
  return {xs.begin() + static_cast<std::ptrdiff_t>(end - std::min(n, end)), xs.begin() + static_cast<std::ptrdiff_t>(end)};
}

// The tolerance is relative above magnitude 1 and absolute below it. An expected 1e5 allows 1e-4;
// an expected 0.2 allows 1e-9.
double near(double expected) { return 1e-9 * std::max(1.0, std::fabs(expected)); }

// Each push is checked against a deque trimmed to n. The deque gives the evicted value, the size,
// the order seen by for_each, indexing from both ends, and oldest and newest.
TEST(RingWindow, MatchesADequeAndReturnsTheEvictedValue) {
  for (std::size_t n : {1u, 2u, 5u}) {
    SCOPED_TRACE(n);
    RingWindow ring(n);
    std::deque<double> ref;
    for (int i = 0; i < 13; ++i) {
      const double x = i * 1.5;
      std::optional<double> expected_evicted;
      ref.push_back(x);
      // Only once the deque holds more than n values does the ring have to report an eviction.
      // Until then push is expected to return nullopt.
      if (ref.size() > n) {
        expected_evicted = ref.front();
        ref.pop_front();
      }
      EXPECT_EQ(ring.push(x), expected_evicted);
      ASSERT_EQ(ring.size(), ref.size());
      EXPECT_EQ(ring.capacity(), n);
      std::vector<double> seen;
      ring.for_each([&](double v) { seen.push_back(v); });
      EXPECT_EQ(seen, std::vector<double>(ref.begin(), ref.end()));
      for (std::size_t k = 0; k < ref.size(); ++k) {
        // Indexing runs from the oldest value (ring[0]), while ago runs from the newest (ago(0) is
        // the value just pushed).
        EXPECT_EQ(ring[k], ref[k]);
        EXPECT_EQ(ring.ago(k), ref[ref.size() - 1 - k]);
      }
      EXPECT_EQ(ring.oldest(), ref.front());
      EXPECT_EQ(ring.newest(), ref.back());
    }
  }
}

// With capacity 3, the seven pushes leave the write position at 1, 2, 0, 1, 2, 0, 1. It wraps to 0
// on every third push, when the slot to overwrite next is the first slot again.
TEST(RingWindow, WritePositionReturnsToZeroOncePerPass) {
  RingWindow ring(3);
  std::vector<std::size_t> positions;
  for (int i = 0; i < 7; ++i) {
    ring.push(i);
    positions.push_back(ring.write_position());
  }
  EXPECT_EQ(positions, (std::vector<std::size_t>{1, 2, 0, 1, 2, 0, 1}));
}

// Push returns the mean of the window, not its sum, and nothing until three values are in:
// (1+2+3)/3 = 2, then (2+3+4)/3 = 3.
TEST(RollingSum, MeanOfThreeOverOneToFour) {
  RollingSum s(3);
  std::vector<std::optional<double>> got;
  for (double x : {1.0, 2.0, 3.0, 4.0}) got.push_back(s.push(x));
  EXPECT_EQ(got, (std::vector<std::optional<double>>{std::nullopt, std::nullopt, 2.0, 3.0}));
}

TEST(RollingSum, ExactResumAfterSixteenPeriodsRemovesDrift) {
  // 1e16 + 1 rounds to 1e16, so the running sum loses the 1s that arrive while 1e16 is in the window
  // and keeps the error after 1e16 leaves. The exact re-summation at push 16 x 2 = 32 removes it.
  RollingSum s(2);
  s.push(1e16);
  // This adds pushes 2 through 31, thirty ones, so 31 values have gone in: one short of the
  // re-summation due at push 32.
  for (int push = 2; push <= 31; ++push) s.push(1.0);
  // This check guards the test's premise. If the running sum no longer drifted, the exact check
  // after push 32 would pass without proving that the re-summation happened.
  EXPECT_NE(s.sum(), 2.0) << "the sequence no longer provokes drift";
  s.push(1.0);
  EXPECT_EQ(s.sum(), 2.0);
  EXPECT_EQ(s.mean(), 1.0);
}

// The block loop against push() one by one, bit for bit: windows shorter and longer than its chunks
// and than a block, re-summations due at any bar of a chunk, and chunks broken by values that are not
// finite or repeat the one before.
TEST(RollingSum, BlockLoopGivesWhatPushGives) {
  // The fixed seed makes every configuration repeatable, so a reported first failing bar can be
  // reproduced.
  std::mt19937_64 rng(11);
  std::normal_distribution<double> step(0, 1);
  std::uniform_real_distribution<double> unit(0, 1);
  // The four inputs are a Gaussian walk; the same walk with about 1% of bars set to NaN or -inf;
  // the walk rounded to whole numbers; and the walk with 30% of bars repeating the bar before.
  enum Kind { kWalk, kGaps, kTicks, kRepeats };
  // Windows run from 1 to 5000. The refresh period is either 16n or 7n + 3, which is not a
  // multiple of n. Blocks of 7, 33 and 4096 split the 12,000 bars so that the last chunk is short:
  // 2, 21 and 3808 bars.
  for (const Kind kind : {kWalk, kGaps, kTicks, kRepeats})
    for (const std::size_t n : {1, 2, 5, 31, 32, 33, 200, 5000})
      for (const std::size_t refresh : {16 * n, 7 * n + 3})
        for (const std::size_t block : {7, 33, 4096}) {
          SCOPED_TRACE(::testing::Message() << "kind " << kind << ", n " << n << ", re-summed every " << refresh
                                            << ", block " << block);
          std::vector<double> x(12'000);
          double walk = 100;
          for (std::size_t i = 0; i < x.size(); ++i) {
            walk += step(rng);
            x[i] = kind == kTicks ? std::round(walk) : walk;
            if (kind == kGaps && unit(rng) < 0.01) x[i] = unit(rng) < 0.5 ? kNaN : -kInf;
            if (kind == kRepeats && i > 0 && unit(rng) < 0.3) x[i] = x[i - 1];
          }
          // Both sums start alike. One is fed chunk by chunk through push_finite_block; the other
          // is fed one value at a time, and only finite values.
          RollingSum by_push(n, refresh), by_block(n, refresh);
          std::vector<double> values(x.size());
          std::vector<std::uint8_t> present(x.size());
          for (std::size_t from = 0; from < x.size(); from += block) {
            const std::size_t size = std::min(block, x.size() - from);
            by_block.push_finite_block(x.data() + from, size, values.data() + from, present.data() + from);
          }
          std::size_t wrong = 0;
          for (std::size_t i = 0; i < x.size(); ++i) {
            // A bar that is not finite is never pushed into by_push. The block output must mark it
            // absent (present 0) and store NaN in its value slot.
            const std::optional<double> want = std::isfinite(x[i]) ? by_push.push(x[i]) : std::nullopt;
            // The values are compared as raw bits, so even a last-bit rounding difference, or -0.0
            // against 0.0, counts as a mismatch.
            const bool same = want ? present[i] == 1 && std::bit_cast<std::uint64_t>(*want) ==
                                                           std::bit_cast<std::uint64_t>(values[i])
                                   : present[i] == 0 && std::isnan(values[i]);
            // Only the first wrong bar of each configuration is reported, which keeps the output
            // short; every bar is still compared.
            if (!same && wrong++ == 0) ADD_FAILURE() << "first at bar " << i;
          }
          // The running sums left at the end must also agree, so a later push after either path
          // starts from the same state.
          EXPECT_EQ(by_block.sum(), by_push.sum());
        }
}

// Window 3 after pushing 3, 1, 2, 5 drops the 3, which arrived first, leaving 1, 2, 5. Evicting
// the smallest value would have left 2, 3, 5.
TEST(SortedWindow, EvictsTheOldestNotTheSmallest) {
  SortedWindow w(3);
  for (double x : {3.0, 1.0, 2.0, 5.0}) w.push(x);
  EXPECT_EQ(std::vector<double>(w.sorted().begin(), w.sorted().end()), (std::vector<double>{1, 2, 5}));
}

TEST(SortedWindow, TotalOrderKeysAscend) {
  // The list runs through the whole total order: negative NaN below -inf, the two zeros as
  // distinct keys, denormals next to them, and NaN above +inf. The key must rise strictly at each
  // step.
  const double ascending[] = {-kNaN, -kInf, -1e300, -1.0, -std::numeric_limits<double>::denorm_min(), -0.0,
                              0.0,   std::numeric_limits<double>::denorm_min(), 1.0, 1e300, kInf, kNaN};
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(total_order_key(ascending[i - 1]), total_order_key(ascending[i]));
  }
}

TEST(SortedWindow, NegativeZeroSortsBeforePositiveZero) {
  SortedWindow w(2);
  // The two zeros compare equal under <, so only a total-order key can put -0.0 ahead of 0.0
  // however they arrive.
  w.push(0.0);
  w.push(-0.0);
  EXPECT_TRUE(std::signbit(w.sorted()[0]));
  EXPECT_FALSE(std::signbit(w.sorted()[1]));
}

TEST(SortedWindow, StaysSortedWithTiesAcrossManyEvictions) {
  // Five hundred values drawn from seven integers produce ties and repeated evictions of equal
  // values. After each push the window is compared with the sorted tail.
  const std::vector<double> xs = random_ties(500, 7);
  for (std::size_t n : {1u, 2u, 7u}) {
    SCOPED_TRACE(n);
    SortedWindow w(n);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      w.push(xs[i]);
      std::vector<double> expected = tail(xs, i + 1, n);
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(std::vector<double>(w.sorted().begin(), w.sorted().end()), expected) << "push " << i;
    }
  }
}

TEST(SortedWindow, Quantiles) {
  struct Case {
    std::vector<double> values;
    double q;
    double expected;
  };
  // The expected values fit linear interpolation at h = (count − 1)·q, between sorted[floor h] and
  // the next value. For {1,2,3,10} at q 0.5, h = 1.5 and the result is 2 + 0.5·(3 − 2) = 2.5.
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 0.25, 2},     // h = 1
      {{1, 2}, 0.25, 1.25},           // h = 0.25
      {{5, 1, 4, 2, 3}, 0.5, 3},      // arrival order does not matter
      {{1, 2, 3, 4, 5}, 1.0, 5},      // the maximum
      {{1, 2, 3, 4, 5}, 0.0, 1},      // the minimum
      {{7}, 0.9, 7},                  // a single value
      {{1, 2, 3, 10}, 0.5, 2.5},      // h = 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values) + " q=" + std::to_string(c.q));
    // Each window is sized to its case, so no value is evicted and the quantile covers all of
    // them.
    SortedWindow w(c.values.size());
    for (double x : c.values) w.push(x);
    EXPECT_DOUBLE_EQ(w.quantile(c.q), c.expected);
  }
}

TEST(SortedWindow, MedianIsTheMiddleOrAnOverflowSafeMidpoint) {
  const double big = std::numeric_limits<double>::max();
  struct Case {
    std::vector<double> values;
    double expected;
  };
  const Case cases[] = {
      {{3, 1, 2}, 2},
      {{1, 2, 3, 4}, 2.5},
      {{big, big, big, big}, big},  // (a + b) / 2 would overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    SortedWindow w(c.values.size());
    for (double x : c.values) w.push(x);
    // An exact comparison is used. An odd count takes the middle value; an even count takes the
    // midpoint of the two middle values, and for four copies of the largest double that must come
    // out as the largest double, not infinity.
    EXPECT_EQ(w.median(), c.expected);
  }
}

TEST(SeededEma, SeedsWithTheMeanThenSmooths) {
  // Period 3 gives alpha = 2/(3+1) = 0.5. The first output is the mean of the first three inputs,
  // 2.
  SeededEma e(3);
  std::vector<std::optional<double>> got;
  for (double x : {1.0, 2.0, 3.0, 4.0}) got.push_back(e.push(x));
  // alpha = 0.5: 0.5 * 4 + 0.5 * 2 = 3
  EXPECT_EQ(got, (std::vector<std::optional<double>>{std::nullopt, std::nullopt, 2.0, 3.0}));
}

TEST(SeededEma, MatchesTheRecurrence) {
  const std::vector<double> xs = testing::random_walk(300, 100, 1);
  const std::size_t n = 10;
  SeededEma e(n);
  // For n 10, alpha is 2/11. The reference starts as the plain mean at the tenth input and then
  // follows alpha·x + (1 − alpha)·previous.
  const double alpha = 2.0 / (n + 1);
  double ref = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> v = e.push(xs[i]);
    if (i + 1 < n) {
      ASSERT_FALSE(v);
      continue;
    }
    ref = i + 1 == n ? std::accumulate(xs.begin(), xs.begin() + n, 0.0) / n : alpha * xs[i] + (1 - alpha) * ref;
    ASSERT_TRUE(v);
    ASSERT_NEAR(*v, ref, near(ref)) << i;
  }
}

TEST(Wilder, AverageAndSumMatchTheirRecurrences) {
  const std::vector<double> xs = testing::random_walk(200, 5, 2);
  const std::size_t n = 14;
  // Both blocks stay silent for the first n − 1 inputs and are seeded at the n-th.
  WilderAverage avg(n);
  WilderSum sum(n);
  double ref_avg = 0, ref_sum = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> a = avg.push(xs[i]);
    const std::optional<double> s = sum.push(xs[i]);
    if (i + 1 < n) {
      ASSERT_FALSE(a);
      ASSERT_FALSE(s);
      continue;
    }
    if (i + 1 == n) {
      ref_sum = std::accumulate(xs.begin(), xs.begin() + n, 0.0);
      ref_avg = ref_sum / n;
    } else {
      ref_avg = (ref_avg * (n - 1) + xs[i]) / n;
      // The sum recurrence keeps ref_sum equal to n times ref_avg. For example, n 14, average 5
      // and sum 70, then x = 19: the average becomes (5·13 + 19)/14 = 6 and the sum 70 − 5 + 19 =
      // 84 = 14·6.
      ref_sum = ref_sum - ref_sum / n + xs[i];
    }
    ASSERT_NEAR(*a, ref_avg, near(ref_avg)) << i;
    ASSERT_NEAR(*s, ref_sum, near(ref_sum)) << i;
  }
}

TEST(WeightedWindow, MatchesDirectWeightingOverManyPasses) {
  const std::vector<double> xs = testing::random_walk(2000, 1e4, 3);
  for (std::size_t n : {1u, 2u, 9u}) {
    SCOPED_TRACE(n);
    // The 2000 inputs far exceed each window, so the ring wraps hundreds of times while weights
    // are expected to stay aligned to age.
    WeightedWindow w(n);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const std::optional<double> v = w.push(xs[i]);
      if (i + 1 < n) {
        ASSERT_FALSE(v);
        continue;
      }
      const std::vector<double> win = tail(xs, i + 1, n);
      double num = 0;
      // Weight k + 1 goes to the k-th oldest value, so the newest value weighs n. The divisor
      // n(n+1)/2 is the sum of the weights: 45 for n 9.
      for (std::size_t k = 0; k < n; ++k) num += (k + 1.0) * win[k];
      const double ref = num / (n * (n + 1) / 2.0);
      ASSERT_TRUE(v);
      ASSERT_NEAR(*v, ref, near(ref)) << i;
    }
  }
}

TEST(ShiftedMoments, MatchTwoPassMomentsFarFromZero) {
  // A level of 1e8 with unit steps: the naive sum-of-squares formula would lose most digits here.
  const std::vector<double> xs = testing::random_walk(1000, 1e8, 4);
  for (std::size_t n : {2u, 20u}) {
    SCOPED_TRACE(n);
    ShiftedMoments m(n);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      m.push(xs[i]);
      const std::vector<double> win = tail(xs, i + 1, n);
      const double mean = std::accumulate(win.begin(), win.end(), 0.0) / win.size();
      double ss = 0;
      for (double v : win) ss += (v - mean) * (v - mean);
      ASSERT_NEAR(m.mean(), mean, near(mean)) << i;
      // The reference is a two-pass variance about the window's own mean. Before the window fills,
      // both use the shorter window.
      ASSERT_NEAR(m.variance(), ss / win.size(), 1e-6 * std::max(1.0, ss / win.size())) << i;
      if (win.size() >= 2) {
        // The sample variance divides by size − 1, so it is checked only once two values are
        // present.
        ASSERT_NEAR(m.sample_variance(), ss / (win.size() - 1), 1e-6 * std::max(1.0, ss)) << i;
      }
    }
  }
}

TEST(ShiftedMoments, ConstantWindowHasZeroVariance) {
  ShiftedMoments m(5);
  for (int i = 0; i < 23; ++i) {
    // Every push repeats the same value far from zero. The variance and stddev must be exactly 0,
    // not a rounding remainder, starting from the first push.
    m.push(0.1 + 1e9);
    EXPECT_EQ(m.variance(), 0.0) << i;
    EXPECT_EQ(m.stddev(), 0.0) << i;
  }
}

TEST(RegressionWindow, MatchesDirectLeastSquares) {
  const std::vector<double> xs = testing::random_walk(600, 1e5, 5);
  for (std::size_t n : {2u, 3u, 14u}) {
    SCOPED_TRACE(n);
    RegressionWindow r(n);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      r.push(xs[i]);
      if (i + 1 < n) continue;
      const std::vector<double> y = tail(xs, i + 1, n);
      // Abscissae run 0..n−1 from oldest to newest, so their mean is (n−1)/2. For n 14 that is
      // 6.5.
      const double mx = (n - 1) / 2.0;
      const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
      double sxy = 0, sxx = 0, syy = 0;
      for (std::size_t k = 0; k < n; ++k) {
        sxy += (k - mx) * (y[k] - my);
        sxx += (k - mx) * (k - mx);
        syy += (y[k] - my) * (y[k] - my);
      }
      const double slope = sxy / sxx;
      const double intercept = my - slope * mx;
      ASSERT_NEAR(r.slope(), slope, 1e-6 * std::max(1.0, std::fabs(slope))) << i;
      ASSERT_NEAR(r.intercept(), intercept, near(intercept)) << i;
      // fitted(n) is the line one step past the newest value, so it must equal intercept +
      // slope·n.
      ASSERT_NEAR(r.fitted(n), intercept + slope * n, near(intercept)) << i;
      // The coefficient of determination is skipped when the window is nearly flat, since
      // sxy²/(sxx·syy) then divides by almost nothing.
      if (syy > 1e-6) {
        ASSERT_NEAR(r.r_squared(), sxy * sxy / (sxx * syy), 1e-6) << i;
      }
      // The reference residual sum is clamped at 0 because syy − sxy²/sxx can come out slightly
      // negative after cancellation.
      ASSERT_NEAR(r.residual_sum_squares(), std::max(0.0, syy - sxy * sxy / sxx), 1e-5 * std::max(1.0, syy)) << i;
    }
  }
}

TEST(RegressionWindow, ExactLineAndConstant) {
  RegressionWindow line(4), flat(4);
  for (int k = 0; k < 10; ++k) {
    line.push(3 + 2 * k);
    flat.push(7);
  }
  // The last four values of 3 + 2k are 15, 17, 19, 21 at abscissae 0..3.
  EXPECT_DOUBLE_EQ(line.slope(), 2);
  EXPECT_DOUBLE_EQ(line.intercept(), 15);
  EXPECT_DOUBLE_EQ(line.r_squared(), 1);
  EXPECT_EQ(flat.slope(), 0);
  EXPECT_EQ(flat.intercept(), 7);
  // A flat window is expected to give a coefficient of determination of 0 and a residual sum of 0,
  // not the 0/0 of the formula.
  EXPECT_EQ(flat.r_squared(), 0);
  EXPECT_EQ(flat.residual_sum_squares(), 0);
}

TEST(TrueRange, AgainstThePreviousClose) {
  struct Case {
    const char* why;
    Candle previous;
    Candle current;
    double expected;
  };
  // Candles read {time, open, high, low, close, volume}. For the gap up, the true range is max(15
  // − 14, 15 − 9.5, |14 − 9.5|) = 5.5. For the gap down, it is max(7 − 5, |7 − 11|, 11 − 5) = 6.
  const Case cases[] = {
      {"inside the range: high - low", {0, 10, 12, 9, 11, 1}, {0, 11, 13, 10, 12, 1}, 3},
      {"gap up: high - previous close", {0, 10, 12, 9, 9.5, 1}, {0, 14, 15, 14, 15, 1}, 5.5},
      {"gap down: previous close - low", {0, 10, 12, 9, 11, 1}, {0, 6, 7, 5, 6, 1}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh TrueRange for each case, so each first push has no previous close.
    TrueRange tr;
    EXPECT_EQ(tr.push(c.previous), c.previous.high - c.previous.low);  // no previous close yet
    EXPECT_EQ(tr.push(c.current), c.expected);
  }
}

TEST(AverageTrueRange, MeanOfTheFirstNThenWilder) {
  AverageTrueRange atr(2);
  const Candle bars[] = {{0, 10, 12, 9, 11, 1}, {0, 11, 13, 10, 12, 1}, {0, 12, 18, 12, 17, 1}};
  EXPECT_FALSE(atr.push(bars[0]));        // tr 3
  EXPECT_EQ(atr.push(bars[1]), 3.0);      // tr 3; (3 + 3) / 2
  EXPECT_EQ(atr.push(bars[2]), 4.5);      // tr 6; (3 * 1 + 6) / 2
}

// Stretches of valid candles: every bar exactly once, in order, each stretch all valid and as long as the
// validity allows (an unmarked block may end a stretch at the edge of a chunk it checks), every failing
// bar skipped; whether the host marked the validity or not, over blocks shorter and longer than a chunk.
TEST(ForValidRuns, EveryBarOnceInOrderByValidity) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const double fail_rate : {0.0, 0.003, 0.2, 1.0}) {
    // The sizes are empty, one bar, one partial chunk, and three whole checked chunks plus 5, so
    // the last chunk is partial.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{700}, 3 * kCheckedChunk + 5}) {
      std::vector<Candle> candles(size, Candle{0, 10, 12, 9, 11, 1});
      for (std::size_t i = 0; i < size; ++i)
        if (unit(rng) < fail_rate || (fail_rate > 0 && (i == 0 || i + 1 == size || i % kCheckedChunk == 0)))
          candles[i].volume = -1;
      CandleBlockColumns storage;
      for (const bool marked : {true, false}) {
        SCOPED_TRACE(std::to_string(fail_rate) + " failing, " + std::to_string(size) + " bars" +
                     (marked ? "" : ", unmarked"));
        CandleColumns c = storage.transpose(candles);
        // Without the marked validity column, for_valid_runs has to judge the bars itself. A
        // stretch may then also end at a chunk edge.
        if (!marked) c.valid = nullptr;
        // next is the bar where the next callback must start. Together the two callbacks must
        // cover 0..size in order with no gap or overlap.
        std::size_t next = 0;
        std::vector<std::uint8_t> seen(size);
        for_valid_runs(
            c, size,
            [&](std::size_t from, std::size_t to) {
              ASSERT_EQ(from, next);
              ASSERT_LT(from, to);
              for (std::size_t i = from; i < to; ++i) EXPECT_TRUE(is_valid_candle(candles[i])) << i;
              // A stretch ends at a failing bar, the block's end or (unmarked) a chunk's edge.
              EXPECT_TRUE(to == size || !is_valid_candle(candles[to]) || (!marked && to % kCheckedChunk == 0)) << to;
              for (std::size_t i = from; i < to; ++i) seen[i] = 1;
              next = to;
            },
            [&](std::size_t i) {
              ASSERT_EQ(i, next);
              EXPECT_FALSE(is_valid_candle(candles[i])) << i;
              seen[i] = 1;
              next = i + 1;
            });
        EXPECT_EQ(next, size);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(size));
      }
    }
  }
}

template <class Extreme>
void check_sliding_extreme(bool is_max) {
  // Small-integer input puts ties inside almost every window, which exercises the rule that the
  // newest of equal extremes wins.
  const std::vector<double> xs = random_ties(400, 9);
  for (std::size_t n : {1u, 3u, 8u}) {
    SCOPED_TRACE(n);
    Extreme e(n);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      e.push(xs[i]);
      const std::vector<double> win = tail(xs, i + 1, n);
      const double best = is_max ? *std::max_element(win.begin(), win.end()) : *std::min_element(win.begin(), win.end());
      // Newest on ties: the last position holding the extreme.
      const std::size_t last = win.size() - 1 - (std::find(win.rbegin(), win.rend(), best) - win.rbegin());
      ASSERT_EQ(e.value(), best) << i;
      ASSERT_EQ(e.ago(), win.size() - 1 - last) << i;
      // The window counts as full from the n-th push on.
      ASSERT_EQ(e.full(), i + 1 >= n);
    }
  }
}

TEST(SlidingExtreme, MaxMatchesAScanOfTheWindow) { check_sliding_extreme<SlidingMax>(true); }
TEST(SlidingExtreme, MinMatchesAScanOfTheWindow) { check_sliding_extreme<SlidingMin>(false); }

TEST(SlidingExtreme, OldestOnTieKeepsTheEarlierExtreme) {
  // The second template argument false keeps the oldest of equal extremes. In window 4 after 5, 1,
  // 5, the first 5, two pushes back, is reported.
  SlidingExtreme<std::greater<>, false> e(4);
  for (double x : {5.0, 1.0, 5.0}) e.push(x);
  EXPECT_EQ(e.value(), 5.0);
  EXPECT_EQ(e.ago(), 2u);
}

}  // namespace
}  // namespace tarvel

namespace tarvel {
namespace {

TEST(SessionClock, NewDayAtLocalMidnight) {
  struct Step {
    std::int64_t time_ms;
    bool fresh;
    int hour;
  };
  // One hour in milliseconds. With the offset −300 in minutes, time 0 is 19:00 of the previous
  // local day, and 29h − 1 is 23:59:59.999 local.
  constexpr std::int64_t h = 3'600'000;
  // Offset -300 (UTC-5): local midnight falls at 05:00 UTC.
  SessionClock clock(-300);
  const Step steps[] = {
      {0, true, 19},            // first bar: 19:00 the day before, local
      {4 * h, false, 23},       // same local day
      {5 * h, true, 0},         // 05:00 UTC is local midnight
      {29 * h - 1, false, 23},  // the last millisecond of that local day
      {29 * h, true, 0},
      {-1, true, 18},           // going back in time to another day also starts a session
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time_ms);
    // Advance reports a fresh session whenever the local day differs from the one before, going
    // forward or back. The step to −1 lands at 18:59:59.999 local on the day before midnight.
    EXPECT_EQ(clock.advance(s.time_ms), s.fresh);
    EXPECT_EQ(clock.hour(), s.hour);
    EXPECT_GE(clock.ms_of_day(), 0);
    EXPECT_LT(clock.ms_of_day(), kMsPerDay);
  }
}

// Evaluated by the compiler, where an overflow cannot compile: the lowest time once overflowed in
// taking its milliseconds within the second.
static_assert(ms_of_local_day(std::numeric_limits<std::int64_t>::min(), 0) == 60'424'192);
static_assert(ms_of_local_day(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min()) ==
              52'744'192);
static_assert(ms_of_local_day(std::numeric_limits<std::int64_t>::max(), 0) == 25'975'807);
// floor_mod returns a remainder in [0, m) even for a negative operand: −1 gives 999, where the %
// operator would give −1.
static_assert(floor_mod(-1, 1000) == 999 && floor_mod(1000, 1000) == 0);

TEST(SessionClock, ExtremeTimesAndOffsetsStayInRange) {
  const std::int64_t times[] = {std::numeric_limits<std::int64_t>::min(), -1, 0,
                                std::numeric_limits<std::int64_t>::max()};
  const std::int32_t offsets[] = {std::numeric_limits<std::int32_t>::min(), 0,
                                  std::numeric_limits<std::int32_t>::max()};
  for (std::int64_t t : times)
    for (std::int32_t o : offsets) {
      // A new clock each time, so the first advance must always report a fresh session. The time
      // of day must stay in [0, kMsPerDay) at the extremes of both the time and the offset.
      SessionClock clock(o);
      EXPECT_TRUE(clock.advance(t));
      EXPECT_GE(clock.ms_of_day(), 0);
      EXPECT_LT(clock.ms_of_day(), kMsPerDay);
    }
}

}  // namespace
}  // namespace tarvel

// Swing tracker against the zig-zag rule written as window scans over the whole history.
namespace tarvel {
namespace {

struct Bar {
  double high, low;
};

// Every pivot of the bars: a leg from bar s keeps the first bar of its extreme; it is confirmed on the
// first later bar that does not extend it and reverses by the fraction against the extreme so far.
std::vector<SwingPivot> swings_by_scan(const std::vector<Bar>& bars, double f) {
  // The scan recomputes everything from bar 0, so running it on each prefix costs cubic time. That
  // is affordable for 600 bars and keeps it independent of the tracker's state.
  std::vector<SwingPivot> out;
  if (bars.empty()) return out;
  std::size_t s = 0;
  // The first leg is taken as rising, which matches a tracker that reports direction +1 before any
  // pivot.
  int dir = +1;
  for (std::size_t j = 1; j < bars.size(); ++j) {
    std::size_t at = s;  // the leg's extreme over s .. j - 1, earliest on ties
    for (std::size_t k = s; k < j; ++k) {
      const double v = dir > 0 ? bars[k].high : bars[k].low;
      const double best = dir > 0 ? bars[at].high : bars[at].low;
      // The strict comparison keeps the earliest bar among equal extremes. Resetting at k == s
      // starts each leg's search at its own first bar.
      if (k == s || (dir > 0 ? v > best : v < best)) at = k;
    }
    const double ext = dir > 0 ? bars[at].high : bars[at].low;
    const bool extends = dir > 0 ? bars[j].high > ext : bars[j].low < ext;
    // The reversal threshold is set against the extreme: a rising leg topping at 120 with f 0.1
    // reverses on a low at or below 108.
    const bool reverses = dir > 0 ? bars[j].low <= (1 - f) * ext : bars[j].high >= (1 + f) * ext;
    // A bar that both extends the extreme and reaches the threshold extends the leg; only a bar
    // that does not extend it can confirm a pivot.
    if (!extends && reverses) {
      out.push_back({at, ext, dir});
      dir = -dir;
      // The new leg starts at the reversing bar itself, so that bar may be the new leg's extreme.
      s = j;
    }
  }
  return out;
}

TEST(SwingTracker, MatchesAScanOfTheWholeHistory) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<double> walk = testing::random_walk(600, 100, seed);
    std::vector<Bar> bars;
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> spread(0, 1.5);
    for (std::size_t i = 0; i < walk.size(); ++i) {
      // whole prices give equal highs and lows (ties); bars 200 .. 259 are flat
      const double mid = (i >= 200 && i < 260) ? 100 : std::round(walk[i]);
      const double half = (i >= 200 && i < 260) ? 0 : std::round(spread(gen));
      bars.push_back({mid + half, mid - half});
    }
    for (double f : {0.05, 0.02}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " f " << f);
      // Capacity 0 keeps no pivots yet must still report each confirmation. The other capacities
      // keep the newest 1, 2 or 6.
      const std::size_t caps[] = {0, 1, 2, 6};
      std::vector<SwingTracker> trackers;
      for (std::size_t cap : caps) trackers.emplace_back(f, cap);
      std::vector<Bar> seen;
      std::size_t confirmations = 0;
      for (const Bar& b : bars) {
        seen.push_back(b);
        const std::vector<SwingPivot> all = swings_by_scan(seen, f);
        for (std::size_t c = 0; c < trackers.size(); ++c) {
          SwingTracker& t = trackers[c];
          const std::optional<SwingPivot> got = t.push(b.high, b.low);
          // A pivot must be returned on exactly the bar where the scan's pivot count grows, and it
          // must be the scan's newest pivot.
          ASSERT_EQ(got.has_value(), all.size() > confirmations) << "bar " << seen.size() - 1;
          if (got) {
            EXPECT_EQ(*got, all.back());
          }
          ASSERT_EQ(t.bars(), seen.size());
          ASSERT_EQ(t.size(), std::min(caps[c], all.size()));
          for (std::size_t k = 0; k < t.size(); ++k) {
            // Indexing counts from the oldest kept pivot, while ago counts from the newest.
            EXPECT_EQ(t[k], all[all.size() - t.size() + k]);
            EXPECT_EQ(t.ago(k), all[all.size() - 1 - k]);
          }
          // the leg after the last pivot runs the other way
          if (!all.empty()) {
            EXPECT_EQ(t.direction(), -all.back().kind);
          }
        }
        // The count is updated only after all four trackers have been checked against this bar's
        // scan.
        confirmations = all.size();
      }
      // This guards the premise: the walks must confirm enough pivots for the comparison to mean
      // something.
      EXPECT_GT(confirmations, 10u);
    }
  }
}

TEST(SwingTracker, HandWorkedLegs) {
  // rise 100 -> 120, fall to 107 (<= 0.9 x 120 = 108) confirms the high at bar 2; a rise to 118.8
  // (>= 1.1 x 107 = 117.7) confirms the low at bar 4.
  SwingTracker t(0.1, 2);
  EXPECT_FALSE(t.push(100, 100));
  EXPECT_EQ(t.direction(), +1);
  EXPECT_FALSE(t.push(110, 105));
  EXPECT_FALSE(t.push(120, 115));
  EXPECT_FALSE(t.push(119, 108.5));  // 108.5 > 108: no reversal yet
  EXPECT_EQ(t.push(112, 107), (SwingPivot{2, 120, +1}));
  EXPECT_EQ(t.direction(), -1);
  EXPECT_EQ(t.extreme(), 107);
  EXPECT_EQ(t.extreme_index(), 4u);
  EXPECT_FALSE(t.push(117, 110));  // 117 < 117.7
  EXPECT_EQ(t.push(118.8, 112), (SwingPivot{4, 107, -1}));
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].price, 120);
  EXPECT_TRUE(t[0].is_high());
  EXPECT_EQ(t.ago(0).price, 107);
}

TEST(SwingTracker, AnOutsideBarExtendsTheLegInsteadOfReversingIt) {
  // Bar 2 lifts the high to 125 and its low 105 reaches 10 % under both 120 and 125: the leg is
  // extended, nothing is confirmed. Bar 4 mirrors it on the falling leg (low 100, high 130).
  SwingTracker t(0.1, 4);
  EXPECT_FALSE(t.push(100, 100));
  EXPECT_FALSE(t.push(120, 115));
  EXPECT_FALSE(t.push(125, 105));
  EXPECT_EQ(t.direction(), +1);
  EXPECT_EQ(t.extreme(), 125);
  EXPECT_EQ(t.extreme_index(), 2u);
  EXPECT_EQ(t.push(115, 112), (SwingPivot{2, 125, +1}));  // 112 <= 112.5
  EXPECT_FALSE(t.push(130, 100));
  EXPECT_EQ(t.direction(), -1);
  EXPECT_EQ(t.extreme(), 100);
  EXPECT_EQ(t.push(111, 105), (SwingPivot{4, 100, -1}));  // 111 >= 110
  EXPECT_EQ(t.size(), 2u);
}

}  // namespace
}  // namespace tarvel

// Blocks of the momentum oscillators: each against the definition recomputed over the same walk.
namespace tarvel {
namespace {

TEST(WilderPair, RsiLineMatchesSeededWilderAveragesOfGainsAndLosses) {
  const std::vector<double> xs = testing::random_walk(300, 50, 3);
  const std::size_t n = 5;
  RsiLine line(n);
  double g = 0, l = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> v = line.push(xs[i]);
    // A value appears once n price changes have been seen, that is from input n + 1 on, which
    // matches warmup() = n + 1.
    ASSERT_EQ(v.has_value(), i >= n) << i;
    if (i == 0) continue;
    const double d = xs[i] - xs[i - 1];
    const double gain = std::max(d, 0.0), loss = std::max(-d, 0.0);
    if (i <= n) {
      g += gain / n;  // the seed: means of the first n changes
      l += loss / n;
    } else {
      g = (g * (n - 1) + gain) / n;
      l = (l * (n - 1) + loss) / n;
    }
    if (v) {
      // The line is 100·g/(g + l). With both averages at 0, strength_index gives 50, the middle of
      // the scale.
      EXPECT_NEAR(*v, 100 * g / (g + l), 1e-9) << i;
    }
  }
  EXPECT_EQ(line.warmup(), n + 1);
  EXPECT_EQ(WilderPair::strength_index(0, 0), 50);
}

TEST(UpDownSums, SumsOfRisesAndFallsReadZeroExactlyAfterTheyLeave) {
  const std::vector<double> xs = testing::random_walk(200, 10, 4);
  const std::size_t n = 7;
  UpDownSums sums(n);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // Push reports readiness once the window holds n changes, which first happens at input n.
    ASSERT_EQ(sums.push(xs[i]), i >= n) << i;
    if (i < n) continue;
    double up = 0, down = 0;
    for (std::size_t j = i + 1 - n; j <= i; ++j) {
      const double d = xs[j] - xs[j - 1];
      (d > 0 ? up : down) += std::fabs(d);
    }
    EXPECT_NEAR(sums.ups(), up, 1e-9) << i;
    EXPECT_NEAR(sums.downs(), down, 1e-9) << i;
    EXPECT_NEAR(sums.cmo(), 100 * (up - down) / (up + down), 1e-7) << i;
  }
  // Pushing n copies of the last value fills the window with zero changes. Both sums must then
  // read exactly 0, not a rounding remainder, and cmo must give 0 rather than 0/0.
  for (std::size_t i = 0; i < n; ++i) sums.push(xs.back());
  EXPECT_EQ(sums.ups(), 0);
  EXPECT_EQ(sums.downs(), 0);
  EXPECT_EQ(sums.cmo(), 0);
}

TEST(DeltaWindow, ValueNInputsAgoAndSmaSpread) {
  DeltaWindow lag(2);
  EXPECT_FALSE(lag.push(1));
  EXPECT_FALSE(lag.push(2));
  // DeltaWindow(2) returns the input pushed two steps earlier: 1 when 3 arrives, 2 when 4 arrives.
  EXPECT_EQ(lag.push(3), 1);
  EXPECT_EQ(lag.push(4), 2);
  // A zero base gives 0 rather than a division by zero, and (3 − 2)/2·100 = 50.
  EXPECT_EQ(percent_change(3, 0), 0);
  EXPECT_EQ(percent_change(3, 2), 50);

  SmaSpread spread(1, 3);  // x - mean of the last 3
  EXPECT_FALSE(spread.push(1));
  EXPECT_FALSE(spread.push(2));
  // With fast period 1, the spread is the input itself minus the 3-bar mean: 6 − (1 + 2 + 6)/3 =
  // 3.
  EXPECT_EQ(spread.push(6), 3);
  EXPECT_EQ(spread.period(), 3u);
}

TEST(ConstantWindows, MeanAndMomentsAreExactWhateverTheRunningSumsCarry) {
  // values that leave rounding in the running sums, then one value held for a whole window
  const double xs[] = {0.1, 0.7, 1e6 + 0.3, 0.2, 0.3, 0.3, 0.3, 0.3};
  RollingSum sum(4);
  ShiftedPowerSums<4> moments(4);
  for (double x : xs) {
    sum.push(x);
    moments.push(x);
  }
  EXPECT_EQ(sum.mean(), 0.3);
  EXPECT_TRUE(moments.constant());
  EXPECT_EQ(moments.mean(), 0.3);
  EXPECT_EQ(moments.variance(), 0);
  EXPECT_EQ(moments.sample_variance(), 0);
  EXPECT_EQ(moments.central_moment3(), 0);
  EXPECT_EQ(moments.central_moment4(), 0);
  moments.push(0.4);
  EXPECT_FALSE(moments.constant());
  // Mean 0.325 and deviations −0.025 three times and 0.075. Squares 3·0.000625 + 0.005625 =
  // 0.0075, divided by 4 gives 0.001875.
  EXPECT_NEAR(moments.variance(), 0.1875 * 0.01, 1e-12);  // 0.3, 0.3, 0.3, 0.4
}

}  // namespace
}  // namespace tarvel

// Blocks of the range oscillators and volume flow.
#include "tarvel/blocks/channel_index.hpp"
#include "tarvel/blocks/heikin_ashi.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/relative_volatility.hpp"
#include "tarvel/blocks/up_down_window.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

TEST(ZeroExactRollingSum, MatchesTheWindowSumAndIsExactlyZeroOverZeros) {
  std::vector<double> xs = testing::random_walk(300, 0, 12);
  for (std::size_t i = 100; i < 140; ++i) xs[i] = 0;  // signed terms, then a run of zeros
  const std::size_t n = 7;
  // With re-summation only every 1000 pushes, any remainder left by the signed terms would still
  // be in the running sum when the zeros arrive.
  ZeroExactRollingSum sum(n, 1000);  // rarely re-summed, so a remainder would show
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> s = sum.push(xs[i]);
    ASSERT_EQ(s.has_value(), i + 1 >= n);
    if (!s) continue;
    const std::vector<double> w = tail(xs, i + 1, n);
    const double exact = std::accumulate(w.begin(), w.end(), 0.0);
    // The 7-bar window lies wholly in the zeros for i from 106 to 139, and there the sum must be
    // exactly 0.
    if (i >= 100 + n - 1 && i < 140) ASSERT_EQ(*s, 0.0) << i;
    ASSERT_NEAR(*s, exact, 1e-9) << i;
    ASSERT_NEAR(sum.mean(), exact / n, 1e-9) << i;
  }
}

TEST(UpDownWindow, ShareOfTheUpwardSumAndItsNeutralValue) {
  UpDownWindow w(2);
  EXPECT_FALSE(w.push(3, 0));
  // Each push adds an upward and a downward amount; readiness comes with the second push, when the
  // window of 2 is full.
  EXPECT_TRUE(w.push(0, 1));
  EXPECT_EQ(w.share(100), 75);   // 3 / (3 + 1)
  w.push(0, 0);
  EXPECT_EQ(w.share(100), 0);    // 0 / (0 + 1)
  w.push(0, 0);
  // The window now holds (0,0) twice, so both sums are 0 and share returns half its scale instead
  // of 0/0.
  EXPECT_EQ(w.share(100), 50);   // both sums 0: the middle of the scale
  EXPECT_EQ(w.share(1), 0.5);
}

TEST(Previous, KeepsTheInputBefore) {
  Previous<double> p;
  // exchange stores the new value and returns the one before it, which is nothing on the first
  // call.
  EXPECT_FALSE(p.exchange(1));
  EXPECT_EQ(p.exchange(2), 1);
  EXPECT_EQ(p.exchange(2), 2);
}

TEST(ChannelIndex, DeviationAboutTheCentreAndConstantWindows) {
  RingWindow w(3);
  for (double x : {1.0, 2.0, 6.0}) w.push(x);
  // The expected values fit (value − centre) / (0.015 × mean absolute deviation about the centre).
  // For centre 3 that is 3/(0.015·2) = 100; for centre 2 it is 4/(0.015·5/3) = 160.
  EXPECT_DOUBLE_EQ(channel_index(w, 3, 6), 100);         // deviations 2 1 3, mean 2: 3 / 0.03
  EXPECT_DOUBLE_EQ(channel_index(w, 2, 6), 4 / 0.025);   // about 2: 1 0 4, mean 5/3
  RingWindow flat(3);
  for (int i = 0; i < 3; ++i) flat.push(0.1);
  // The values are equal and the centre differs only by a remainder, so the mean deviation is
  // tiny. The index must still come out 0.
  EXPECT_EQ(channel_index(flat, 0.1 + 1e-17, 0.1), 0);   // a centre off by a remainder changes nothing
}

TEST(HeikinAshiCandles, OpenFromThePreviousBody) {
  HeikinAshiCandles ha;
  const Candle a = ha.push({0, 10, 12, 9, 11, 5});
  EXPECT_EQ(a.close, 10.5);  // (10 + 12 + 9 + 11) / 4
  EXPECT_EQ(a.open, 10.5);   // (10 + 11) / 2 on the first bar
  EXPECT_EQ(a.volume, 5);
  // The time field differs from the first bar, yet the open still builds on the previous candle's
  // body.
  const Candle b = ha.push({60'000, 11, 11.5, 8, 8, 7});
  EXPECT_EQ(b.open, 10.5);   // (10.5 + 10.5) / 2
  EXPECT_EQ(b.close, 9.625); // (11 + 11.5 + 8 + 8) / 4
  EXPECT_EQ(b.high, 11.5);
  EXPECT_EQ(b.low, 8);
  const Candle c = ha.push({0, 8, 8.5, 8, 8.5, 1});
  EXPECT_EQ(c.open, (10.5 + 9.625) / 2);  // above the bar: the high stretches to it
  // The new open 10.0625 lies above the bar's high of 8.5, so the high is raised to meet it.
  EXPECT_EQ(c.high, c.open);
}

TEST(VolumeFlow, CloseLocationAndAccumulator) {
  // The expected values fit (2·close − high − low)/(high − low): a close of 11 in 8..12 gives 2/4
  // = 0.5. A bar with no range gives 0.
  EXPECT_EQ(close_location({0, 10, 12, 8, 12, 1}), 1);
  EXPECT_EQ(close_location({0, 10, 12, 8, 8, 1}), -1);
  EXPECT_EQ(close_location({0, 10, 12, 8, 11, 1}), 0.5);
  EXPECT_EQ(close_location({0, 10, 10, 10, 10, 1}), 0);
  CloseAccumulator total(100);
  const auto diff = [](double previous, double) { return -previous; };
  // The expected totals fit each later push adding the function's result to the running total: 198
  // = 203 − 5, the previous close being 5.
  EXPECT_EQ(total.push(3, diff), 100);  // the first close only becomes the previous one
  EXPECT_EQ(total.push(5, [](double previous, double t) { return previous + t; }), 203);
  EXPECT_EQ(total.push(1, diff), 198);
}

TEST(Wilder, AverageSeededFromTheFirstInput) {
  // The second argument makes the first input the seed, so a value comes out at once, unlike the
  // default, which waits for the period.
  WilderAverage avg(4, 1);
  EXPECT_EQ(avg.period(), 4u);
  EXPECT_EQ(avg.push(8), 8);
  EXPECT_EQ(avg.push(4), 7);  // (8 3 + 4) / 4
  WilderAverage seeded(4);
  EXPECT_FALSE(seeded.push(8));
}

TEST(RelativeVolatility, OverflowingDeviationGivesNothing) {
  RelativeVolatility rvi(2);
  // Each of these pushes must give nothing; with 1e308 then −1e308 the deviation overflows. Later
  // pushes may give values, but only finite ones.
  for (double x : {1e308, -1e308, 1.0}) EXPECT_FALSE(rvi.push(x));  // the deviation overflows
  for (double x : {1.0, 3.0, 2.0, 4.0, 5.0, 3.0, 8.0, 1.0}) {
    const std::optional<double> v = rvi.push(x);
    if (v) EXPECT_TRUE(std::isfinite(*v));
  }
}

}  // namespace
}  // namespace tarvel

// Blocks of the order-book, trade, derivatives and breadth indicators.
#include "tarvel/blocks/compensated_sum.hpp"
#include "tarvel/blocks/lagged_moments.hpp"
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/rolling_mean.hpp"

namespace tarvel {
namespace {

// The largest finite double, used to provoke overflow in sums and ratios.
constexpr double kMax = std::numeric_limits<double>::max();

TEST(RollingMean, ExactlyTheValueOverAConstantWindow) {
  RollingMean m(3);
  // after the 7 leaves, the running sum keeps its rounding: 0.1 three times is not 0.3 in it
  EXPECT_FALSE(m.push(7));
  EXPECT_FALSE(m.push(0.1));
  EXPECT_TRUE(m.push(0.1));
  EXPECT_EQ(m.push(0.1), 0.1);
  EXPECT_EQ(m.push(0.1), 0.1);
  EXPECT_NEAR(*m.push(0.2), (0.1 + 0.1 + 0.2) / 3, 1e-15);
  // Before the window fills, the mean is taken over the values present, here one.
  RollingMean partial(4);
  partial.push(2.5);
  EXPECT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial.mean(), 2.5);
}

TEST(LaggedMoments, MatchDirectSumsAboutTheWindowMean) {
  const std::vector<double> xs = testing::random_walk(300, 1e5, 21);
  for (std::size_t lag : {1u, 3u}) {
    const std::size_t n = 8;
    LaggedMoments m(n, lag);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      m.push(xs[i]);
      if (i + 1 < n) {
        EXPECT_FALSE(m.full());
        continue;
      }
      const std::vector<double> w = tail(xs, i + 1, n);
      const double mean = std::accumulate(w.begin(), w.end(), 0.0) / n;
      double pairs = 0, squares = 0;
      for (std::size_t t = 0; t < n; ++t) {
        squares += (w[t] - mean) * (w[t] - mean);
        // Lag products pair each value with the one lag steps older, so the first lag positions
        // add no product.
        if (t >= lag) pairs += (w[t] - mean) * (w[t - lag] - mean);
      }
      ASSERT_NEAR(m.lag_products(), pairs, 1e-6 * squares) << i;
      ASSERT_NEAR(m.squares(), squares, 1e-6 * squares) << i;
    }
  }
  LaggedMoments flat(3, 1);
  for (double x : {5.0, 0.3, 0.1, 0.1, 0.1}) flat.push(x);
  // After 5.0 and 0.3 have left, the window holds 0.1 three times, and both sums must be exactly
  // 0.
  EXPECT_EQ(flat.lag_products(), 0.0);
  EXPECT_EQ(flat.squares(), 0.0);
}

TEST(PairMoments, MatchTwoPassMomentsAndSlope) {
  const std::vector<double> xs = testing::random_walk(300, 1e4, 31);
  const std::vector<double> ys = testing::random_walk(300, -50, 32);
  const std::size_t n = 9;
  // The first argument of push is the a side and the second is b, so the slope is cov / var_b.
  PairMoments m(n);  // a = y, b = x
  for (std::size_t i = 0; i < xs.size(); ++i) {
    m.push(ys[i], xs[i]);
    const std::vector<double> wx = tail(xs, i + 1, n), wy = tail(ys, i + 1, n);
    const double k = static_cast<double>(wx.size());
    const double mx = std::accumulate(wx.begin(), wx.end(), 0.0) / k, my = std::accumulate(wy.begin(), wy.end(), 0.0) / k;
    double vx = 0, vy = 0, c = 0;
    for (std::size_t t = 0; t < wx.size(); ++t) {
      // Population moments, divided by the window's current size k, which is below 9 during
      // warm-up.
      vx += (wx[t] - mx) * (wx[t] - mx) / k;
      vy += (wy[t] - my) * (wy[t] - my) / k;
      c += (wx[t] - mx) * (wy[t] - my) / k;
    }
    ASSERT_NEAR(m.mean_b(), mx, near(mx)) << i;
    ASSERT_NEAR(m.mean_a(), my, near(my)) << i;
    ASSERT_NEAR(m.var_b(), vx, 1e-7 * std::max(1.0, vx)) << i;
    ASSERT_NEAR(m.var_a(), vy, 1e-7 * std::max(1.0, vy)) << i;
    ASSERT_NEAR(m.cov(), c, 1e-7 * std::max(1.0, std::sqrt(vx * vy))) << i;
    // From the second bar on, the test expects var_b to be above 0 and the slope to equal cov /
    // var_b.
    if (i > 0) {
      ASSERT_GT(m.var_b(), 0.0);
      ASSERT_NEAR(m.slope(), c / vx, 1e-6 * std::max(1.0, std::fabs(c / vx))) << i;
    }
  }
  PairMoments flat(2);
  // After three pushes the window of 2 holds b = 0.1 twice. Both var_b and the slope must be
  // exactly 0, not 0/0.
  for (double x : {1.0, 0.1, 0.1}) flat.push(x * 3, x);
  EXPECT_EQ(flat.var_b(), 0.0);
  EXPECT_EQ(flat.cov(), 0.0);
  EXPECT_EQ(flat.slope(), 0.0);
}

TEST(CompensatedRollingSum, KeepsSmallValuesNextToHugeOnes) {
  CompensatedRollingSum s(3);
  const std::vector<double> xs = {1e17, 1, 2, 4, -4, 0, 0, 0};
  // Each expected value is the exact sum of the last three inputs: {1e17, 1, 2} gives 1e17 + 3,
  // and {1, 2, 4} gives 7 once the huge value has left, with no trace of it. The first two pushes
  // give nothing.
  const std::vector<double> want = {0, 0, 1e17 + 3, 7, 2, 0, -4, 0};
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> got = s.push(xs[i]);
    EXPECT_EQ(got.has_value(), i >= 2) << i;
    if (got) {
      EXPECT_EQ(*got, want[i]) << i;
    }
  }
  EXPECT_EQ(s.sum(), 0.0);
  // Random values of many magnitudes: the sum taken afresh in extended precision.
  std::mt19937_64 gen(4);
  std::uniform_real_distribution<double> u(-1, 1);
  CompensatedRollingSum r(5);
  std::vector<double> held;
  for (int i = 0; i < 2000; ++i) {
    // Magnitudes range over 10^0 to 10^8. The reference is summed afresh in long double over the
    // last five values.
    const double x = u(gen) * std::pow(10.0, static_cast<int>(gen() % 9));
    r.push(x);
    held.push_back(x);
    const std::vector<double> w = tail(held, held.size(), 5);
    long double exact = 0;
    for (double v : w) exact += v;
    ASSERT_NEAR(r.sum(), static_cast<double>(exact), 1e-9) << i;
  }
}

TEST(Microstructure, BalanceAndDepthNeverOverflow) {
  // The expected ratios fit (a − b)/(a + b): 2/4 = 0.5, and 0.5/1.5 = 1/3 for kMax against kMax/2,
  // whose plain sum would overflow. Zero against zero gives 0.
  EXPECT_EQ(balance_ratio(3, 1), 0.5);
  EXPECT_EQ(balance_ratio(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(balance_ratio(kMax, kMax / 2), 1.0 / 3);
  const OrderBook deep{{{10, kMax}, {9, kMax}}, {{11, kMax}}};
  // Over five levels, bids total 2·kMax and asks kMax, giving 1/3. Over one level each side holds
  // kMax, giving 0.
  EXPECT_DOUBLE_EQ(depth_imbalance(deep, 5), 1.0 / 3);
  EXPECT_EQ(depth_imbalance(deep, 1), 0.0);
  EXPECT_EQ(signed_size({1, 2.5, TradeSide::Sell, 0}), -2.5);
  EXPECT_EQ(ratio_or_zero(1, 0), 0.0);
  // The quotient kMax/0.5 overflows, so nothing is returned. A zero denominator, in contrast,
  // returns 0.
  EXPECT_FALSE(ratio_or_zero(kMax, 0.5));
  EXPECT_FALSE(relative_premium(kMax, 1e-300));
}

}  // namespace
}  // namespace tarvel

// ---------------------------------------------------------------------------------------------------
// Blocks of the multi-line oscillators and the risk ratios.
#include "tarvel/blocks/aroon.hpp"
#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/rolling_mean.hpp"

namespace tarvel {
namespace {

TEST(ReturnWindow, MatchesADirectRecomputationAcrossManyResums) {
  std::mt19937_64 gen(11);
  std::normal_distribution<double> step(0.001, 0.02);
  const std::size_t n = 7;
  const double threshold = 0.002;
  ReturnWindow w(n, threshold);
  std::vector<double> xs;
  for (int i = 0; i < 400; ++i) {
    // The first ten of every fifty returns are zero, so whole windows of zeros occur, where the
    // mean, variance and threshold sums must be exact.
    xs.push_back(i % 50 < 10 ? 0.0 : step(gen));  // stretches of zeros: exact sums, variance 0
    w.push(xs.back());
    if (xs.size() < n) continue;
    const std::vector<double> win(xs.end() - n, xs.end());
    const double mean = std::accumulate(win.begin(), win.end(), 0.0) / n;
    double ss = 0, above = 0, below = 0, below2 = 0;
    std::size_t ups = 0, downs = 0;
    for (double r : win) {
      ss += (r - mean) * (r - mean);
      above += std::max(r - threshold, 0.0);
      below += std::max(threshold - r, 0.0);
      below2 += std::max(threshold - r, 0.0) * std::max(threshold - r, 0.0);
      ups += r > threshold;
      // A return equal to the threshold counts neither as up nor as down.
      downs += r < threshold;
    }
    SCOPED_TRACE(i);
    const bool flat = std::all_of(win.begin(), win.end(), [&](double r) { return r == win[0]; });
    // For an equal window the results are checked exactly, not only within the tolerance.
    if (flat) {
      EXPECT_EQ(w.sample_variance(), 0.0);
      EXPECT_EQ(w.mean(), win[0]);
      EXPECT_EQ(w.above(), 0.0);
    }
    EXPECT_NEAR(w.mean(), mean, 1e-15);
    EXPECT_NEAR(w.sample_variance(), ss / (n - 1), 1e-15);
    EXPECT_NEAR(w.above(), above, 1e-15);
    EXPECT_NEAR(w.below(), below, 1e-15);
    EXPECT_NEAR(w.below_squares(), below2, 1e-15);
    EXPECT_EQ(w.ups(), ups);
    EXPECT_EQ(w.downs(), downs);
  }
}

TEST(Drawdown, LevelAndCompoundedWalks) {
  RingWindow levels(5);
  for (double v : {10.0, 5.0, 12.0, 9.0, 12.0}) levels.push(v);
  // drawdowns 0, 0.5, 0, 0.25, 0: two episodes
  const DrawdownStats l = level_drawdowns(levels);
  EXPECT_EQ(l.max, 0.5);
  // The running peak is 10, 10, 12, 12, 12. The two episodes reach 0.5 and 0.25, whose squares sum
  // to 0.3125.
  EXPECT_EQ(l.sum, 0.75);
  EXPECT_EQ(l.episodes, 2u);
  EXPECT_EQ(l.episode_sum, 0.75);
  EXPECT_EQ(l.episode_squares, 0.3125);

  RingWindow returns(3);
  for (double r : {0.1, -0.5, 0.2}) returns.push(r);
  // equity 1.1, 0.55, 0.66 against the peak 1.1: drawdowns 0, 0.5, 0.4, one episode open at the end
  const DrawdownStats c = compounded_drawdowns(returns);
  EXPECT_NEAR(c.max, 0.5, 1e-15);
  EXPECT_NEAR(c.sum_squares, 0.41, 1e-15);
  EXPECT_EQ(c.episodes, 1u);
  EXPECT_NEAR(c.final_equity, 0.66, 1e-15);
  // The total fits the plain sum of the returns, 0.1 − 0.5 + 0.2, not the compounded 0.66 − 1.
  EXPECT_NEAR(c.total, -0.2, 1e-15);

  RingWindow negative(3);
  for (double v : {-3.0, -1.0, -2.0}) negative.push(v);
  // With every level negative, no drawdown is measured and the maximum stays 0.
  EXPECT_EQ(level_drawdowns(negative).max, 0.0);  // no positive peak, no drawdown
}

TEST(AroonLines, MatchTheirDefinitionByScanning) {
  std::mt19937_64 gen(5);
  std::uniform_int_distribution<int> price(1, 6);  // small integers: many ties
  const std::size_t n = 4;
  AroonLines aroon(n);
  std::vector<double> highs, lows;
  for (int i = 0; i < 300; ++i) {
    const double a = price(gen), b = price(gen);
    highs.push_back(std::max(a, b));
    lows.push_back(std::min(a, b));
    // Only the high and low matter here; the open and close are set to the low.
    const auto v = aroon.push(Candle{0, lows.back(), highs.back(), lows.back(), lows.back(), 1});
    ASSERT_EQ(v.has_value(), highs.size() >= n + 1);
    if (!v) continue;
    // The look-back spans n + 1 bars. Using >= and <= lets the newer bar win ties, and position n,
    // the newest bar, gives 100.
    std::size_t ph = 0, pl = 0;  // positions 0 (oldest) .. n, the newer winning ties
    for (std::size_t p = 0; p <= n; ++p) {
      const std::size_t k = highs.size() - 1 - n + p;
      if (highs[k] >= highs[highs.size() - 1 - n + ph]) ph = p;
      if (lows[k] <= lows[lows.size() - 1 - n + pl]) pl = p;
    }
    EXPECT_DOUBLE_EQ(v->up, 100.0 * ph / n) << i;
    EXPECT_DOUBLE_EQ(v->down, 100.0 * pl / n) << i;
  }
}

TEST(EmaSpread, IsTheDifferenceOfTwoSeededEmasAndPercentGuardsZero) {
  EmaSpread spread(3, 5);
  SeededEma fast(3), slow(5);
  for (double x : {4.0, 1.0, 8.0, 3.0, 9.0, 2.0, 7.0}) {
    const std::optional<double> f = fast.push(x), s = slow.push(x), d = spread.push(x);
    // The spread exists only when both averages exist, that is from the fifth input, and equals
    // their difference exactly.
    ASSERT_EQ(d.has_value(), f && s);
    if (d) EXPECT_EQ(*d, *f - *s);
  }
  EmaSpread percent(1, 2, EmaSpread::Kind::Percent);
  percent.push(-1);
  // The slow average of period 2 is seeded with (−1 + 1)/2 = 0, so the percent spread returns 0
  // rather than dividing by zero.
  EXPECT_EQ(percent.push(1), 0.0);  // slow mean 0
}

TEST(HeikinAshiCandles, HugeFinitePricesStayFinite) {
  HeikinAshiCandles ha;
  const double big = std::numeric_limits<double>::max();
  for (int i = 0; i < 3; ++i) {
    // Adding prices near the largest double would overflow, so each candle field must stay finite
    // over several bars.
    const Candle c = ha.push(Candle{0, big, big, big * 0.5, big, 1});
    EXPECT_TRUE(std::isfinite(c.open) && std::isfinite(c.close) && std::isfinite(c.high) && std::isfinite(c.low));
  }
}

TEST(RollingMean, AnEqualWindowIsExactlyItsValue) {
  RollingMean mean(3);
  RollingSum sum(3);
  for (double x : {0.1, 0.7, 0.3, 50.0, 50.0, 50.0, 50.0}) {
    const std::optional<double> m = mean.push(x), s = sum.push(x);
    ASSERT_EQ(m.has_value(), s.has_value());
    // Mean and sum-based means agree within rounding while the inputs differ.
    if (m) EXPECT_NEAR(*m, *s, 1e-13);
  }
  // The window already held 50 three times, and the mean must be exactly 50.
  EXPECT_EQ(mean.push(50.0), 50.0);
}

TEST(PeriodChecks, ZeroBeforeMaxPeriodBeforeFastSlow) {
  // Both periods are wrong here, and the zero period is the error reported.
  EXPECT_EQ(check_periods({MAX_PERIOD + 1, 0})->kind, CoreError::Kind::ZeroPeriod);
  EXPECT_EQ(check_periods({3, MAX_PERIOD + 1})->message, kMaxPeriodMessage);
  // A period of MAX_PERIOD itself passes.
  EXPECT_FALSE(check_periods({1, MAX_PERIOD}));
  EXPECT_EQ(check_fast_slow_signal(5, 5, 0, "m")->kind, CoreError::Kind::ZeroPeriod);
  EXPECT_EQ(check_fast_slow_signal(5, 5, MAX_PERIOD + 1, "m")->message, "m");
  EXPECT_EQ(check_fast_slow_signal(5, MAX_PERIOD + 1, 1, "m")->message, kMaxPeriodMessage);
}

}  // namespace
}  // namespace tarvel

// ---- candle shapes, window pivots and swing-pattern helpers
#include "tarvel/blocks/candle_shape.hpp"
#include "tarvel/blocks/swing_pattern.hpp"
#include "tarvel/blocks/window_pivot.hpp"

namespace tarvel {
namespace {

TEST(CandleShape, MeasuresAndThresholds) {
  const CandleShape s = CandleShape::of(Candle{0, 102, 110, 100, 108, 1});
  EXPECT_EQ(s.range, 10);
  EXPECT_EQ(s.body, 6);
  EXPECT_EQ(s.size, 6);
  // Upper shadow is 110 − 108 and lower shadow is 102 − 100.
  EXPECT_EQ(s.upper, 2);
  EXPECT_EQ(s.lower, 2);
  EXPECT_EQ(s.open_shadow(), 2);
  EXPECT_EQ(s.direction(), 1);
  EXPECT_TRUE(s.long_body());  // 6 >= 0.6 x 10
  EXPECT_FALSE(s.small_body());
  EXPECT_EQ(s.body_mid(), 105);

  const CandleShape bear = CandleShape::of(Candle{0, 108, 110, 100, 107, 1});
  EXPECT_EQ(bear.direction(), -1);
  // For a falling candle the open is the top of the body, so the open shadow is the upper one (110
  // − 108) and the close shadow the lower one (107 − 100).
  EXPECT_EQ(bear.open_shadow(), 2);   // upper, at the open's end
  EXPECT_EQ(bear.close_shadow(), 7);  // lower
  EXPECT_TRUE(bear.doji());           // 1 <= 0.1 x 10
  EXPECT_TRUE(bear.small_body());

  // A candle without range is nothing: no doji, no small or long body, no shaven shadow.
  const CandleShape flat = CandleShape::of(Candle{0, 5, 5, 5, 5, 1});
  EXPECT_FALSE(flat.doji());
  EXPECT_FALSE(flat.small_body());
  EXPECT_FALSE(flat.long_body());
  EXPECT_FALSE(flat.shaven(flat.upper));
  EXPECT_EQ(doji_position(flat), 0);

  // The body midpoint of the largest finite prices does not overflow.
  const double big = 1.7e308;
  // Adding two values near the largest double would overflow, so the midpoint must come out as the
  // value itself.
  EXPECT_EQ(CandleShape::of(Candle{0, big, big, big, big, 1}).body_mid(), big);
}

TEST(CandleShape, DojiPositionThirds) {
  // pos = (body midpoint - low) / range against 1/3 and 2/3.
  EXPECT_EQ(doji_position(CandleShape::of(Candle{0, 109, 110, 100, 109, 1})), 1);
  EXPECT_EQ(doji_position(CandleShape::of(Candle{0, 105, 110, 100, 105, 1})), 0);
  EXPECT_EQ(doji_position(CandleShape::of(Candle{0, 101, 110, 100, 101, 1})), -1);
}

TEST(CandleShape, EngulfingAndHaramiPairs) {
  auto s = [](double o, double h, double l, double c) { return CandleShape::of(Candle{0, o, h, l, c, 1}); };
  // The previous candle falls 104 → 102 and the current one rises 101.5 → 104.5, enclosing it, so
  // the result is bullish (1).
  EXPECT_EQ(engulfing(s(104, 105, 101, 102), s(101.5, 106, 100, 104.5)), 1);
  EXPECT_EQ(engulfing(s(102, 105, 101, 104), s(104.5, 106, 100, 101.5)), -1);
  EXPECT_EQ(engulfing(s(104, 105, 101, 102), s(102, 106, 100, 104)), 0);  // equal bodies
  EXPECT_EQ(engulfing(s(103, 105, 101, 103), s(102, 106, 100, 105)), 0);  // a previous body of 0
  // The second body, 104..106, lies strictly inside the first, 100..110, so the result is 1. In
  // the next case it reaches 110, the first body's end, and gives 0.
  EXPECT_EQ(harami(s(110, 111, 99, 100), s(104, 107, 102, 106)), 1);
  EXPECT_EQ(harami(s(100, 111, 99, 110), s(104, 107, 102, 110)), 0);  // the second body touches the first's end
}

TEST(WindowPivot, MatchesABruteForceScan) {
  const std::vector<double> xs = random_ties(200, 9);
  for (std::size_t n : {1u, 3u, 5u}) {
    RingWindow w(n);
    for (double x : xs) {
      w.push(x);
      for (std::size_t k = 0; k < w.size(); ++k) {
        bool lowest = true, highest = true;
        for (std::size_t i = 0; i < w.size(); ++i) {
          if (i == k) continue;
          // Strict comparisons: a value tied with any other is neither lowest nor highest. In a
          // window of one, the only value is both.
          lowest = lowest && w[k] < w[i];
          highest = highest && w[k] > w[i];
        }
        ASSERT_EQ(strictly_lowest_at(w, k), lowest);
        ASSERT_EQ(strictly_highest_at(w, k), highest);
      }
    }
  }
}

TEST(SwingPattern, LevelAndRatioBands) {
  // The expected results fit a tolerance of 3% of the second value: 3.2 exceeds 0.03·103.2 =
  // 3.096.
  EXPECT_TRUE(level(100, 103));     // 3 <= 0.03 x 103
  EXPECT_FALSE(level(100, 103.2));  // 3.2 > 3.096
  EXPECT_TRUE(level(0, 0));         // the tolerance never falls to 0
  EXPECT_TRUE(level(-100, -102));
  EXPECT_FALSE(level(1e308, -1e308));  // the difference overflows to infinity
  // NaN, and an infinite ratio from dividing by zero, fall outside every band.
  EXPECT_FALSE(RatioBand({0.5, 1}).holds(kNaN));
  EXPECT_FALSE(RatioBand({0.5, 1}).holds(abs_ratio(1, 0)));
  EXPECT_TRUE(RatioBand({0.5, 1}).holds(abs_ratio(-1, 2)));
  // X = A: every ratio over XA is infinite or NaN, so no harmonic pattern matches.
  Pivots<5> p{{{0, 100, -1}, {1, 100, 1}, {2, 90, -1}, {3, 95, 1}, {4, 92, -1}}};
  // Even bands as wide as 0..1e9 match nothing, since no ratio over XA is finite.
  EXPECT_EQ(harmonic(p, {{{0, 1e9}, {0, 1e9}, {0, 1e9}, {0, 1e9}}}), 0);
}

}  // namespace
}  // namespace tarvel

// Blocks of the cycle, pair and market-profile families.
namespace tarvel {
namespace {

TEST(PairMoments, MatchesTwoPassMomentsAndKnowsConstantSides) {
  const std::vector<double> a = testing::random_walk(400, 1e5, 21), b = testing::random_walk(400, 3e4, 22);
  PairMoments w(7);
  for (std::size_t t = 0; t < a.size(); ++t) {
    w.push(a[t], b[t]);
    // Checked only once seven pairs are in, against means and population moments recomputed over
    // the same seven bars.
    if (!w.full()) continue;
    double ma = 0, mb = 0;
    for (std::size_t i = t - 6; i <= t; ++i) ma += a[i] / 7, mb += b[i] / 7;
    double va = 0, vb = 0, c = 0;
    for (std::size_t i = t - 6; i <= t; ++i) {
      va += (a[i] - ma) * (a[i] - ma) / 7;
      vb += (b[i] - mb) * (b[i] - mb) / 7;
      c += (a[i] - ma) * (b[i] - mb) / 7;
    }
    ASSERT_NEAR(w.mean_a(), ma, 1e-9 * std::fabs(ma));
    ASSERT_NEAR(w.var_a(), va, 1e-7 * va + 1e-12);
    ASSERT_NEAR(w.var_b(), vb, 1e-7 * vb + 1e-12);
    ASSERT_NEAR(w.cov(), c, 1e-7 * std::sqrt(va * vb) + 1e-12);
  }
  PairMoments k(3);
  // With b held at 0.3, the slope and correlation must be exactly 0 instead of 0/0, whatever a
  // does.
  for (double x : {0.1, 0.7, 0.3}) k.push(x, 0.3);
  EXPECT_EQ(k.var_b(), 0);
  EXPECT_EQ(k.cov(), 0);
  EXPECT_EQ(k.slope(), 0);
  EXPECT_EQ(k.correlation(), 0);
}

TEST(LeastSquares, RecoversAnExactModelAndRefusesDependentColumns) {
  // The object holds up to 6 rows and 2 columns. fit takes the rows and columns in use and whether
  // to add an intercept.
  LeastSquares ls(6, 2);
  const double x0[] = {1, 2, 3, 4, 5, 6}, x1[] = {2, -1, 4, 0, 3, 1};
  for (std::size_t i = 0; i < 6; ++i) {
    ls.row(i)[0] = x0[i];
    ls.row(i)[1] = x1[i];
    ls.response(i) = 7 + 2 * x0[i] - 3 * x1[i];
  }
  // The responses are exact in the model 7 + 2·x0 − 3·x1, so the fit must recover the coefficients
  // with a residual sum near 0.
  ASSERT_TRUE(ls.fit(6, 2, true));
  EXPECT_NEAR(ls.coef(0), 2, 1e-12);
  EXPECT_NEAR(ls.coef(1), -3, 1e-12);
  EXPECT_NEAR(ls.intercept(), 7, 1e-11);
  EXPECT_NEAR(ls.rss(), 0, 1e-20);
  // Simple regression through the origin: se(b) = sqrt(rss / (n - 1) / sum x^2).
  const double ys[] = {1.1, 1.9, 3.2, 3.9, 5.1, 6.0};
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    ls.row(i)[0] = x0[i];
    ls.response(i) = ys[i];
    sxy += x0[i] * ys[i];
    sxx += x0[i] * x0[i];
  }
  // One column and no intercept leaves 6 − 1 = 5 degrees of freedom, which is the 5 in the
  // reference standard error.
  ASSERT_TRUE(ls.fit(6, 1, false));
  const double slope = sxy / sxx;
  double rss = 0;
  for (std::size_t i = 0; i < 6; ++i) rss += (ys[i] - slope * x0[i]) * (ys[i] - slope * x0[i]);
  EXPECT_NEAR(ls.coef(0), slope, 1e-14);
  EXPECT_NEAR(ls.standard_error(0), std::sqrt(rss / 5 / sxx), 1e-14);
  // A column that is twice another: singular.
  for (std::size_t i = 0; i < 6; ++i) {
    ls.row(i)[0] = x0[i];
    ls.row(i)[1] = 2 * x0[i];
  }
  // The second column is twice the first, so the normal equations are singular and fit refuses.
  EXPECT_FALSE(ls.fit(6, 2, true));
  // Three rows against two columns plus an intercept leave no residual degree of freedom.
  EXPECT_FALSE(ls.fit(3, 2, true));  // no residual degrees of freedom
}

TEST(PriceProfile, BinsPocAndValueArea) {
  // The profile spans 3 bars and 4 bins, and each bar's volume is its weight.
  PriceProfile p(3, 4, PriceProfile::Weight::Volume);
  // Range [1, 9], bins of width 2. Volumes: A over all bins (4 -> 1 each), B in bin 1 (5), C in bin 3 (2).
  EXPECT_FALSE(p.push(Candle{0, 1, 9, 1, 9, 4}));
  EXPECT_FALSE(p.push(Candle{0, 3.5, 4.5, 3.5, 4.5, 5}));
  ASSERT_TRUE(p.push(Candle{0, 7.5, 8, 7.5, 8, 2}));
  EXPECT_EQ(p.weight(0), 1);
  EXPECT_EQ(p.weight(1), 6);
  EXPECT_EQ(p.weight(2), 1);
  EXPECT_EQ(p.weight(3), 3);
  EXPECT_EQ(p.poc(), 1u);
  EXPECT_EQ(p.centre(1), 4);
  // Prices at or beyond the range ends fall into the end bins: 9 goes to bin 3 and −5 to bin 0.
  EXPECT_EQ(p.bin(9), 3u);
  EXPECT_EQ(p.bin(-5), 0u);
  // 0.8 of 11 = 8.8: 6, then bin 0 (1) against bin 2 (1) goes up -> 7, then bin 3 (3) against 1 -> 10.
  const PriceProfile::Range va = p.value_area(0.8);
  EXPECT_EQ(va.lo, 1u);
  EXPECT_EQ(va.hi, 3u);
}

TEST(EhlersFilters, FixedPointsRampsAndStability) {
  SuperSmootherFilter ss(10);
  HighpassFilter2 hp(10);
  double s = 0, h = 1;
  for (int i = 0; i < 50; ++i) s = ss.push(123.456);
  EXPECT_EQ(s, 123.456);  // a constant input is an exact fixed point
  for (int i = 0; i < 400; ++i) h = hp.push(3 + 0.25 * i);
  EXPECT_LT(std::fabs(h), 1e-9);  // a ramp has no cycles
  EXPECT_TRUE(Bandpass::stable(20, 0.5));
  // A period of 20 with bandwidth 0.5 passes the stability check, while a period of 3 does not.
  EXPECT_FALSE(Bandpass::stable(3, 0.5));
  AutomaticGain agc(0.5);
  EXPECT_EQ(agc.push(0), 0);
  // The input −4 becomes the peak, so the output is −4/4. The next input 1 meets the peak decayed
  // by 0.5 to 2.
  EXPECT_EQ(agc.push(-4), -1);
  EXPECT_EQ(agc.push(1), 0.5);  // peak 4 decayed to 2
  LaguerreStages lag;
  EXPECT_EQ(lag.push(5, 0.8), 5);  // every element starts at the first input
  EXPECT_EQ(lag.push(5, 0.8), 5);
}

TEST(HilbertPhase, PhaseStaysInItsRangeAndFollowsASine) {
  HilbertPhase ph;
  for (int i = 0; i < 600; ++i) {
    const bool ready = ph.push(100 + 5 * std::sin(2 * 3.141592653589793 * i / 20.0));
    // The phase is ready from the 50th input and is checked against (−45, 315] on every ready bar.
    ASSERT_EQ(ready, i + 1 >= 50);
    if (!ready) continue;
    EXPECT_GT(ph.phase(), -45);
    EXPECT_LE(ph.phase(), 315);
  }
  EXPECT_NEAR(ph.cycle().smooth_period(), 20, 1.0);  // a 20-bar sine is measured as such
}

TEST(RelativeVolume, WidthAgainstTheMean) {
  RelativeVolume rv(2);
  EXPECT_FALSE(rv.push(1));
  // Each volume is divided by the mean over the window: 3/((1 + 3)/2) = 1.5, then 0/1.5 = 0.
  EXPECT_EQ(rv.push(3), 1.5);
  EXPECT_EQ(rv.push(0), 0);
  // The window now holds two zeros, so the mean is 0 and the result is 0 rather than 0/0.
  EXPECT_EQ(rv.push(0), 0);  // no volume at all: 0
}

}  // namespace
}  // namespace tarvel
