// Linear regression channel: the least-squares line of the last n closes at the newest bar and k
// standard deviations of the residuals, sqrt(RSS / n), either side.
#include "regression_bands.hpp"

namespace tarvel {
namespace {

class LinRegChannel final : public RegressionBands<LinRegChannel, TypeId::LinRegChannel, 0> {
  using RegressionBands::RegressionBands;
};

}  // namespace

Made make_LinRegChannel(std::size_t n, double k) {
  if (auto e = check_period(n, 2, "linear regression channel needs period >= 2")) return *e;
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return std::make_unique<LinRegChannel>(n, k);
}

}  // namespace tarvel
