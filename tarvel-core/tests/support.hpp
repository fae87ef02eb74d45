// Helpers shared by the indicator tests and the indicator benchmark.
#pragma once

#include <cstddef>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "tarvel/catalogue.hpp"

namespace tarvel::testing {

// Gaussian random walk from `level`: far from zero it makes running sums lose digits unless they
// are shifted, and it gives moments realistic magnitudes.
inline std::vector<double> random_walk(std::size_t count, double level, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> step(0.0, 1.0);
  std::vector<double> out;
  out.reserve(count);
  double x = level;
  for (std::size_t i = 0; i < count; ++i) out.push_back(x += step(gen));
  return out;
}

// Parameters that build a type for a walk over synthetic bars: the catalogue's conventional value
// where the parameter has one, else 4 for counts, 0.5 for reals, 0 for signed and 1 for unsigned. A
// type whose ranges exclude these gets its own row.
inline std::vector<double> walk_params(const TypeInfo& t) {
  static const std::map<std::string_view, std::vector<double>> overrides = {
      {"Kama", {10, 2, 30}},
      {"Autocorrelation", {4, 1}},
      {"AverageDailyRange", {1, 0}},  // the walks span a single calendar day
      {"Garch11", {0.5, 0.2, 0.3}},
      {"HurstExponent", {16, 4}},
      {"SampleEntropy", {20, 2, 0.5}},
      {"Cointegration", {20, 2}},
      {"GrangerCausality", {20, 2}},
      {"HasbrouckInformationShare", {20}},
      {"SpreadHurst", {16}},
      {"VarianceRatio", {20, 4}},
      {"MacdIndicator", {3, 6, 2}},  // fast must be below slow
      {"MacdHistogram", {3, 6, 2}},
      {"PpoHistogram", {3, 6, 2}},
      {"VolumeWeightedMacd", {3, 6, 2}},
      {"ZeroLagMacd", {3, 6, 2}},
      {"TdSequential", {4, 9, 2, 13}},
      {"OvernightIntradayReturn", {-120}},  // local midnight falls two hours into the walk
      {"DumplingTop", {5}},  // needs period >= 5
      {"FryPanBottom", {5}},
      {"DoubleBollinger", {4, 1, 2}},
      {"TdMovingAverage", {3, 5}},
      {"TdLines", {2, 60}},  // two points of level 4 never fall within 4 bars
      {"ZigZag", {0.02}},  // swings of 50 % never happen in the walk
      {"VolumeOscillator", {2, 4}},  // fast < slow
  };
  if (auto it = overrides.find(t.name); it != overrides.end()) return it->second;
  std::vector<double> p;
  for (std::size_t i = 0; i < t.signature.size(); ++i) {
    const char c = t.signature[i];
    p.push_back(t.params[i].default_value.value_or(c == kCount ? 4 : c == kReal ? 0.5 : c == kSigned ? 0 : 1));
  }
  return p;
}

}  // namespace tarvel::testing
