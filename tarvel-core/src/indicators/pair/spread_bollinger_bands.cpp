// Bollinger bands of the hedged spread s = a - beta b over the last n bars, beta the least-squares slope
// of a on b over the same window (0 when b does not vary): middle = mean of s over the window, upper and
// lower = middle +- num_std x population sd of s, percent_b = (s_newest - lower) / (upper - lower), 0.5
// when the bands coincide. All from the window's running moments: mean(s) = mean(a) - beta mean(b),
// var(s) = var(a) - 2 beta cov + beta^2 var(b).
#include <algorithm>
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class SpreadBollingerBands final : public PairIndicator<SpreadBollingerBands> {
 public:
  SpreadBollingerBands(std::size_t n, double k) : w_(n), k_(k) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    w_.push(a, b);
    if (!w_.full()) return std::nullopt;
    const double beta = w_.slope();
    const double middle = w_.mean_a() - beta * w_.mean_b();
    const double var = w_.var_a() - 2 * beta * w_.cov() + beta * beta * w_.var_b();
    const double half = k_ * std::sqrt(std::max(0.0, var));
    const double upper = middle + half, lower = middle - half;
    const double s = a - beta * b;
    const double pb = upper > lower ? (s - lower) / (upper - lower) : 0.5;
    if (!std::isfinite(upper) || !std::isfinite(lower) || !std::isfinite(pb)) return std::nullopt;
    out_.set(middle, upper, lower, pb);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return w_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  PairMoments w_;
  double k_;
  OutputsOf<TypeId::SpreadBollingerBands> out_;
};

}  // namespace

Made make_SpreadBollingerBands(std::size_t n, double k) {
  if (auto e = check_period(n, 2, "spread bollinger bands needs period >= 2")) return *e;
  if (!(k > 0)) return CoreError::invalid_parameter("spread bollinger bands needs num_std > 0");
  return std::make_unique<SpreadBollingerBands>(n, k);
}

}  // namespace tarvel
