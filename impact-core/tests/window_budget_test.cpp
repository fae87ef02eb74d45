// The window budget against what the indicators really allocate. This binary counts every byte the
// global allocator hands out, so that each built type can be built at a moderate period, fed, and
// its peak of live memory compared with the budget's estimate for it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "../../tarvel-core/tests/support.hpp"
#include "impact/run/indicator_set.hpp"
#include "tarvel/registry.hpp"

namespace {

std::size_t live_bytes = 0, peak_bytes = 0, allocations = 0;

void* counted(void* p) {
  if (!p) throw std::bad_alloc();
  ++allocations;
  live_bytes += malloc_usable_size(p);
  peak_bytes = std::max(peak_bytes, live_bytes);
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  live_bytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) {
  const auto al = static_cast<std::size_t>(a);
  return counted(std::aligned_alloc(al, (std::max<std::size_t>(n, 1) + al - 1) / al * al));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace {

using tarvel::kCount;

// Bars with every input a type may read: a wandering candle, a reference close, a book, a print
// and a derivatives observation.
struct Feed {
  std::vector<tarvel::Candle> candles;
  std::vector<double> reference;
  tarvel::OrderBook book;
  std::vector<tarvel::TradePrint> prints;
  tarvel::DerivativesTick tick;

  explicit Feed(std::size_t n) {
    const std::vector<double> walk = tarvel::testing::random_walk(n, 100, 7);
    const std::vector<double> other = tarvel::testing::random_walk(n, 50, 11);
    for (std::size_t i = 0; i < n; ++i) {
      const double c = walk[i];
      candles.push_back({static_cast<std::int64_t>(i) * 60000, c - 0.3, c + 1, c - 1, c, 100 + double(i % 13)});
    }
    reference = other;
    book.bids = {{99.9, 3}, {99.5, 5}};
    book.asks = {{100.1, 2}, {100.6, 6}};
    prints = {{100, 1, tarvel::TradeSide::Buy, 0}, {99.9, 2, tarvel::TradeSide::Sell, 0}};
    tick = {0.0001, 100, 100, 100.2, 1000, 600, 400, 30, 20, 1, 2, 0};
  }
};

// Peak live bytes while `type` with `params` is built and fed `bars` bars; nothing when it does not
// build.
std::optional<std::size_t> peak_of(const tarvel::TypeInfo& t, const std::vector<double>& params, const Feed& feed,
                                   std::size_t bars) {
  const std::size_t base = live_bytes;
  peak_bytes = live_bytes;
  std::size_t peak = 0;
  {
    tarvel::Created made = tarvel::create_indicator(t.name, params);
    if (!made) return std::nullopt;
    const tarvel::BookView book = feed.book;
    for (std::size_t i = 0; i < bars; ++i) {
      const std::size_t k = i % feed.candles.size();
      const tarvel::BarContext ctx{feed.reference[k], &feed.tick, feed.candles[k], feed.prints, &book, nullptr};
      (*made)->update(ctx);
    }
    peak = peak_bytes - base;
  }
  return peak;
}

}  // namespace

// Every built type at counts summing to about 1000 and to about 2000: what it holds at its peak grows
// by no more per unit than the budget counts for it, and stays within the budget's estimate plus a
// fixed 16 KiB that is not window memory. A type over its figure needs a row in the budget's table of
// heavy types; the message (and TARVEL_BUDGET_PRINT=1) gives the bytes per unit it takes.
TEST(WindowBudget, CoversWhatEachTypeAllocates) {
  constexpr std::size_t kFixed = 16 << 10;
  const Feed feed(2048);
  int measured = 0;
  for (const tarvel::TypeInfo& t : tarvel::catalogue()) {
    if (!tarvel::is_built(t.name)) continue;
#if defined(__SANITIZE_ADDRESS__)
    // Types whose update costs a multiple of their window take minutes here under the sanitizers; what
    // they allocate is the same in every build, and the plain build measures it.
    if (t.name == "GrangerCausality" || t.name == "AutocorrelationPeriodogram" || t.name == "Cointegration" ||
        t.name == "SampleEntropy")
      continue;
#endif
    const std::vector<double> small = tarvel::testing::walk_params(t);
    std::size_t units = 0;
    for (std::size_t k = 0; k < t.signature.size(); ++k)
      if (t.signature[k] == kCount) units += static_cast<std::size_t>(small[k]);
    if (units == 0) continue;  // nothing scales with a count
    // Counts scaled so that they sum to about `target` (each at least its small value).
    const auto scaled = [&](double target, std::size_t& total) {
      std::vector<double> p = small;
      total = 0;
      for (std::size_t k = 0; k < t.signature.size(); ++k)
        if (t.signature[k] == kCount)
          total += static_cast<std::size_t>(p[k] = std::floor(p[k] * std::max(1.0, target / static_cast<double>(units))));
      return p;
    };
    std::size_t units1 = 0, units2 = 0;
    const std::vector<double> p1 = scaled(1000, units1), p2 = scaled(2000, units2);
    const std::optional<std::size_t> peak1 = peak_of(t, p1, feed, units1 + 64);
    const std::optional<std::size_t> peak2 = peak_of(t, p2, feed, units2 + 64);
    if (!peak1 || !peak2) {
      ADD_FAILURE() << t.name << " does not build with its scaled parameters";
      continue;
    }
    if (units2 <= units1) continue;  // counts that cannot grow
    ++measured;
    const double per_unit = (static_cast<double>(*peak2) - static_cast<double>(*peak1)) /
                            static_cast<double>(units2 - units1);
    const std::uint64_t estimate = impact::window_bytes(t.name, p2);
    const double counted = static_cast<double>(estimate) / static_cast<double>(units2);
    if (std::getenv("TARVEL_BUDGET_PRINT"))
      std::printf("%-28s %8.1f bytes per unit, counted %.0f\n", std::string(t.name).c_str(), per_unit, counted);
    EXPECT_LE(per_unit, counted) << t.name << " takes " << per_unit << " bytes per unit of its counts, the budget counts "
                                 << counted;
    EXPECT_LE(*peak2, estimate + kFixed) << t.name << " holds " << *peak2 << " bytes at " << units2 << " units";
  }
  EXPECT_GT(measured, 80);
}

// Once built, an indicator takes no memory from the allocator: every type, fed a few thousand bars of
// every input (past its warm-up, through new extremes and reversals), allocates nothing in its updates.
TEST(WindowBudget, NothingAllocatedAfterConstruction) {
  const Feed feed(2048);
  const tarvel::BookView book = feed.book;
  int checked = 0;
  for (const tarvel::TypeInfo& t : tarvel::catalogue()) {
    if (!tarvel::is_built(t.name)) continue;
    tarvel::Created made = tarvel::create_indicator(t.name, tarvel::testing::walk_params(t));
    ASSERT_TRUE(made) << t.name;
    const std::size_t before = allocations;
    for (std::size_t i = 0; i < 3 * feed.candles.size(); ++i) {
      const std::size_t k = i % feed.candles.size();
      const tarvel::BarContext ctx{feed.reference[k], &feed.tick, feed.candles[k], feed.prints, &book, nullptr};
      (*made)->update(ctx);
    }
    EXPECT_EQ(allocations, before) << t.name << " allocated " << allocations - before << " times in its updates";
    ++checked;
  }
  EXPECT_GT(checked, 400);
}

// Thirteen VolatilityRatio at the largest period passed the budget of 8 GiB and then ran out of
// memory; counted at what the type takes they are refused before anything is built.
TEST(WindowBudget, RefusesBeforeBuilding) {
  impact::StrategySpec st;
  for (int k = 0; k < 13; ++k)
    st.indicators["v" + std::to_string(k)] = {"VolatilityRatio", {16777216}, {}};
  impact::SlotMap slots;
  const std::size_t before = live_bytes;
  peak_bytes = live_bytes;
  const auto set = impact::IndicatorSet::build(st, slots, std::uint64_t{8} << 30);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind, impact::RunError::Kind::Backtest);
  EXPECT_NE(set.error().message().find("over the budget of 8192 MiB"), std::string::npos) << set.error().message();
  EXPECT_LT(peak_bytes - before, std::size_t{1} << 20);
}
