// tarvel_series: runs one indicator over bars read from standard input and prints its values, for
// comparing the library with other implementations from a test. Not part of the library.
//
//   tarvel_series TYPE [PARAM ...] < bars.csv
//
// Input: one bar per line, "time,open,high,low,close,volume[,reference_close]"; blank lines and lines
// that do not start with a number (a header) are skipped. An empty or "nan" field reads as NaN.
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
    const std::vector<double> f = split(line);
    if (f.size() < 6) {
      std::fprintf(stderr, "a bar needs 6 fields: %s\n", line.c_str());
      return 2;
    }
    const tarvel::Candle candle{static_cast<std::int64_t>(f[0]), f[1], f[2], f[3], f[4], f[5]};
    std::optional<double> reference;
    if (f.size() > 6 && !std::isnan(f[6])) reference = f[6];
    const std::optional<double> v = ind.update(tarvel::BarContext{.reference_close = reference, .candle = candle});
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
