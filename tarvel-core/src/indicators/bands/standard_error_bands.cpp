// Standard error bands (Andersen): the least-squares line of the last n closes at the newest bar and k
// standard errors of the estimate, sqrt(RSS / (n - 2)), either side. Andersen also smooths both lines
// with a short average; these are the unsmoothed lines.
#include "regression_bands.hpp"

namespace tarvel {
namespace {

class StandardErrorBands final : public RegressionBands<StandardErrorBands, TypeId::StandardErrorBands, 2> {
  using RegressionBands::RegressionBands;
};

}  // namespace

Made make_StandardErrorBands(std::size_t n, double k) {
  if (auto e = check_period(n, 3, "standard error bands need period >= 3")) return *e;
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return std::make_unique<StandardErrorBands>(n, k);
}

}  // namespace tarvel
