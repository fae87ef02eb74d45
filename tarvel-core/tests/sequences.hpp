// Feeding hand-worked bar sequences to an indicator and comparing every bar's value.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"

namespace tarvel::testing {

// A single-input case: the closes are fed as flat candles (open = high = low = close, volume 1).
struct CloseCase {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<double> closes;
  std::vector<std::optional<double>> expected;
  std::size_t warmup;
};

// A candle case: the whole candles are fed as given.
struct CandleCase {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<Candle> candles;  // time, open, high, low, close, volume
  std::vector<std::optional<double>> expected;
  std::size_t warmup;
};

inline std::unique_ptr<Indicator> make(const char* type, const std::vector<double>& params) {
  Created made = create_indicator(type, params);
  EXPECT_TRUE(made) << made.error().display();
  return made ? std::move(*made) : nullptr;
}

inline std::optional<double> feed(Indicator& ind, const Candle& c) { return ind.update(BarContext{.candle = c}); }
inline Candle flat(double x) { return Candle{0, x, x, x, x, 1}; }
inline std::optional<double> feed_close(Indicator& ind, double x) { return feed(ind, flat(x)); }

inline std::vector<Candle> flat_candles(const std::vector<double>& closes) {
  std::vector<Candle> bars;
  for (double x : closes) bars.push_back(flat(x));
  return bars;
}

// Builds the type, checks its warm-up and hands it the bars one by one through give(indicator, bar),
// comparing every bar's value within a relative tolerance `rel`. With `single_output`, the type must
// publish no named outputs. A bar is whatever the input kind needs (a candle, a book with prints, ...).
template <class Bar, class Give>
void check_bars(const char* type, const std::vector<double>& params, const std::vector<Bar>& bars, Give&& give,
                const std::vector<std::optional<double>>& want, std::size_t warmup, double rel = 1e-9,
                bool single_output = false) {
  std::unique_ptr<Indicator> ind = make(type, params);
  ASSERT_TRUE(ind);
  EXPECT_EQ(ind->warmup_period(), warmup);
  ASSERT_EQ(bars.size(), want.size());
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const std::optional<double> got = give(*ind, bars[i]);
    ASSERT_EQ(got.has_value(), want[i].has_value()) << "bar " << i;
    if (got) {
      EXPECT_NEAR(*got, *want[i], rel * std::max(1.0, std::fabs(*want[i]))) << "bar " << i;
    }
    if (single_output) {
      EXPECT_TRUE(ind->outputs().empty()) << "bar " << i;
    }
  }
}

// check_bars over candles.
inline void check_sequence(const char* type, const std::vector<double>& params, const std::vector<Candle>& bars,
                           const std::vector<std::optional<double>>& want, std::size_t warmup, double rel = 1e-9,
                           bool single_output = false) {
  check_bars(type, params, bars, [](Indicator& ind, const Candle& c) { return feed(ind, c); }, want, warmup, rel,
             single_output);
}

inline void check_closes(const CloseCase& c, double rel = 1e-9, bool single_output = false) {
  SCOPED_TRACE(std::string(c.type) + ": " + c.why);
  check_sequence(c.type, c.params, flat_candles(c.closes), c.expected, c.warmup, rel, single_output);
}

// A constructor error: the type, its parameters and the exact message of the factory's error.
struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

inline void check_errors(std::span<const ErrorCase> cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
}

}  // namespace tarvel::testing
