// simdjson's On-Demand API reading the bench's run-command texts into the same records as the direct
// reader (candles, derivatives, books, prints, in the positional forms the bench writes), to choose
// between the two by measurement. Only the shapes the bench writes are read; timing as
// reader_bench.cpp (best of REPEATS, thread CPU time, the records released inside the timing).
//
//     simdjson_reader_bench REPEATS FILE...
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "impact/data/run_data.hpp"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using simdjson::ondemand::array;
using simdjson::ondemand::value;

template <class F>
void each(value v, F f) {
  for (auto item : array(v.get_array())) f(value(item.value()));
}

void read_levels(value v, std::vector<tarvel::Level>& out) {
  each(v, [&](value level) {
    auto a = level.get_array();
    auto it = a.begin();
    tarvel::Level l;
    l.price = double((*it).get_double());
    ++it;
    l.size = double((*it).get_double());
    out.push_back(l);
  });
}

void read(simdjson::ondemand::document& doc, impact::RunData& out) {
  auto data = doc["data"].get_object();
  for (auto field : data.value()) {
    const std::string_view key = field.unescaped_key().value();
    value v = field.value();
    if (key == "capital") {
      out.capital = double(v.get_double());
    } else if (key == "candles") {
      each(v, [&](value c) {
        tarvel::Candle r;
        auto a = c.get_array();
        auto it = a.begin();
        r.time = int64_t((*it).get_int64());
        double* f[] = {&r.open, &r.high, &r.low, &r.close, &r.volume};
        for (double* d : f) {
          ++it;
          *d = double((*it).get_double());
        }
        out.candles.push_back(r);
      });
    } else if (key == "derivs") {
      out.derivs.emplace();
      each(v, [&](value d) {
        tarvel::DerivativesTick t;
        double* f[] = {&t.funding_rate, &t.mark_price, &t.index_price, &t.futures_price, &t.open_interest,
                       &t.long_size, &t.short_size, &t.taker_buy_volume, &t.taker_sell_volume,
                       &t.long_liquidation, &t.short_liquidation};
        std::size_t k = 0;
        for (auto x : array(d.get_array())) *f[k++] = double(x.get_double());
        out.derivs->push_back(t);
      });
    } else if (key == "books") {
      out.books.emplace();
      auto& sides = out.books->sides();
      each(v, [&](value book) {
        each(book, [&](value side) {
          read_levels(side, sides.items());
          sides.close();
        });
      });
    } else if (key == "trades") {
      out.trades.emplace();
      auto& lists = out.trades->lists();
      each(v, [&](value bar) {
        each(bar, [&](value p) {
          auto a = p.get_array();
          auto it = a.begin();
          tarvel::TradePrint t;
          t.price = double((*it).get_double());
          ++it;
          t.size = double((*it).get_double());
          ++it;
          t.side = std::string_view((*it).get_string()) == "buy" ? tarvel::TradeSide::Buy : tarvel::TradeSide::Sell;
          ++it;
          t.timestamp = int64_t((*it).get_int64());
          lists.items().push_back(t);
        });
        lists.close();
      });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s REPEATS FILE...\n", argv[0]);
    return 2;
  }
  const int repeats = std::max(1, std::atoi(argv[1]));
  simdjson::ondemand::parser parser;
  for (int f = 2; f < argc; ++f) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(argv[f]).get(text)) {
      std::fprintf(stderr, "cannot read %s\n", argv[f]);
      return 1;
    }
    double best = 1e300;
    std::size_t records = 0;
    for (int r = 0; r < repeats; ++r) {
      const double t0 = cpu_seconds();
      try {
        impact::RunData data;
        auto doc = parser.iterate(text);
        read(doc.value(), data);
        records = data.candles.size();
      } catch (const simdjson::simdjson_error& e) {
        std::fprintf(stderr, "%s: %s\n", argv[f], e.what());
        return 1;
      }
      best = std::min(best, cpu_seconds() - t0);
    }
    std::printf("%-40s %9.1f MB  %8.2f ms  %7.0f MB/s  (%zu candles)\n", argv[f],
                static_cast<double>(text.size()) / 1e6, best * 1e3, static_cast<double>(text.size()) / 1e6 / best,
                records);
  }
  return 0;
}
