// tarvel_series: runs one indicator over bars read from standard input and prints its values, for
// comparing the library with other implementations from a test. Not part of the library.
//
//   tarvel_series TYPE [PARAM ...] < bars.csv
//
// Input: one bar per line, "time,open,high,low,close,volume[,reference_close]"; blank lines and lines
// that do not start with a number (a header) are skipped. An empty or "nan" field reads as NaN.
// The candle fields may be followed by sections, each after a '|', that give the bar's other inputs:
//   bids:price,size,...   asks:price,size,...          the order book (both sections make a book)
//   trades:price,size,side,...                         prints; side 0 is a buy, 1 a sell
//   tick:funding_rate,mark,index,futures,oi,long,short,taker_buy,taker_sell,long_liq,short_liq
//   cross:change,volume,new_high,new_low,above_ma,bullish,...   a cross-section (flags 0 or 1)
// As in a run, a book or tick that fails validation is absent for the bar and a print that fails is
// dropped alone; the cross-section is handed over as given.
// Output: a header "value[,output ...]" with the type's output names, then one line per input bar:
// the primary value and the named outputs, each empty when the bar gave no value. Numbers are printed
// with 17 significant digits. A type that does not build ends with its message on stderr and status 2.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/registry.hpp"

namespace {

double read_field(std::string_view f) {
  while (!f.empty() && std::isspace(static_cast<unsigned char>(f.front()))) f.remove_prefix(1);
  while (!f.empty() && std::isspace(static_cast<unsigned char>(f.back()))) f.remove_suffix(1);
  if (f.empty()) return std::numeric_limits<double>::quiet_NaN();
  return std::strtod(std::string(f).c_str(), nullptr);
}

std::vector<double> split(std::string_view line) {
  std::vector<double> out;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    out.push_back(read_field(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

bool is_data_line(std::string_view line) {
  for (char c : line) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  return false;
}

void print_number(double v) { std::printf("%.17g", v); }

// The inputs of one bar besides the candle, read from its '|' sections.
struct Extras {
  std::vector<tarvel::Level> bids, asks;
  bool has_book = false;
  std::vector<tarvel::TradePrint> trades;
  std::optional<tarvel::DerivativesTick> tick;
  std::optional<tarvel::CrossSection> cross;
};

// Reads the sections after the candle; false (with a message) on an unknown section or a wrong count.
bool read_extras(std::string_view rest, Extras& x) {
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    std::string_view section = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    while (!section.empty() && std::isspace(static_cast<unsigned char>(section.front()))) section.remove_prefix(1);
    if (section.empty()) continue;
    const std::size_t colon = section.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view key = section.substr(0, colon);
    const std::string_view body = section.substr(colon + 1);
    const std::vector<double> f = body.find_first_not_of(" \t") == std::string_view::npos ? std::vector<double>{} : split(body);
    if (key == "bids" || key == "asks") {
      if (f.size() % 2 != 0) return false;
      std::vector<tarvel::Level>& side = key == "bids" ? x.bids : x.asks;
      for (std::size_t i = 0; i < f.size(); i += 2) side.push_back({f[i], f[i + 1]});
      x.has_book = true;
    } else if (key == "trades") {
      if (f.size() % 3 != 0) return false;
      for (std::size_t i = 0; i < f.size(); i += 3)
        x.trades.push_back({f[i], f[i + 1], f[i + 2] == 0 ? tarvel::TradeSide::Buy : tarvel::TradeSide::Sell, 0});
    } else if (key == "tick") {
      if (f.size() != 11) return false;
      x.tick = tarvel::DerivativesTick{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], 0};
    } else if (key == "cross") {
      if (f.size() % 6 != 0) return false;
      x.cross.emplace();
      for (std::size_t i = 0; i < f.size(); i += 6)
        x.cross->members.push_back({f[i], f[i + 1], f[i + 2] != 0, f[i + 3] != 0, f[i + 4] != 0, f[i + 5] != 0});
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarvel_series TYPE [PARAM ...] < bars.csv\n");
    return 2;
  }
  std::vector<double> params;
  for (int i = 2; i < argc; ++i) params.push_back(std::strtod(argv[i], nullptr));
  tarvel::Created made = tarvel::create_indicator(argv[1], params);
  if (!made) {
    std::fprintf(stderr, "%s\n", made.error().display().c_str());
    return 2;
  }
  tarvel::Indicator& ind = **made;

  const tarvel::TypeInfo& type = *tarvel::find_type(tarvel::resolve_alias(argv[1]));
  std::printf("value");
  for (std::string_view name : type.outputs) std::printf(",%.*s", static_cast<int>(name.size()), name.data());
  std::printf("\n");

  std::string line;
  while (std::getline(std::cin, line)) {
    if (!is_data_line(line)) continue;
    const std::string_view text = line;
    const std::size_t bar = text.find('|');
    const std::vector<double> f = split(text.substr(0, bar));
    Extras x;
    if (f.size() < 6 || (bar != std::string_view::npos && !read_extras(text.substr(bar + 1), x))) {
      std::fprintf(stderr, "a bar needs 6 fields and known sections: %s\n", line.c_str());
      return 2;
    }
    const tarvel::Candle candle{static_cast<std::int64_t>(f[0]), f[1], f[2], f[3], f[4], f[5]};
    std::optional<double> reference;
    if (f.size() > 6 && !std::isnan(f[6])) reference = f[6];
    const tarvel::BookView book{x.bids, x.asks};
    std::vector<tarvel::TradePrint> prints;
    for (const tarvel::TradePrint& t : x.trades)
      if (!tarvel::validate(t)) prints.push_back(t);
    const std::optional<double> v = ind.update(tarvel::BarContext{
        .reference_close = reference,
        .derivatives = x.tick && !tarvel::validate(*x.tick) ? &*x.tick : nullptr,
        .candle = candle,
        .trades = prints,
        .book = x.has_book && !tarvel::validate(book) ? &book : nullptr,
        .cross_section = x.cross ? &*x.cross : nullptr});
    if (v) {
      print_number(*v);
      for (const tarvel::Output& o : ind.outputs()) {
        std::printf(",");
        print_number(o.value);
      }
    } else {
      for (std::size_t k = 0; k < type.outputs.size(); ++k) std::printf(",");
    }
    std::printf("\n");
  }
  return 0;
}
