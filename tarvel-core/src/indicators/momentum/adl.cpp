// Accumulation/distribution line (Chaikin): the running total of volume times the close location
// ((close - low) - (high - close)) / (high - low); a candle with high = low adds nothing.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

class Adl final : public FiniteCandleIndicator<Adl> {
 public:
  std::optional<double> value(const Candle& c) noexcept {
    if (c.high != c.low) total_ += c.volume * close_location(c);
    return total_;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double total_ = 0;
};

}  // namespace

Made make_Adl() { return std::make_unique<Adl>(); }

}  // namespace tarvel
