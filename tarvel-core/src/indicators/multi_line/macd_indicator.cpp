// MACD: the fast EMA minus the slow EMA of the close (the MACD line), its signal EMA and the histogram
// (line minus signal). A non-finite line leaves the signal untouched and gives no value.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/block_outputs.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/ema_spread.hpp"

namespace tarvel {
namespace {

class MacdIndicator final : public CloseIndicator<MacdIndicator> {
 public:
  MacdIndicator(std::size_t fast, std::size_t slow, std::size_t signal) noexcept : lines_(fast, slow, signal) {}
  std::optional<double> on_close(double x) noexcept {
    const std::optional<SignalLines> l = lines_.push(x);
    if (!l) return std::nullopt;
    return publish_finite(out_, l->line, l->signal, l->histogram);
  }
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    lines_.push_finite_block(x.data(), x.size(), [&](std::size_t i, const std::optional<SignalLines>& l) noexcept {
      put_with_outputs(out, i, l ? publish_finite(out_, l->line, l->signal, l->histogram) : std::nullopt,
                       out_.view());
    });
  }
  std::size_t warmup_period() const noexcept override { return lines_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  SpreadWithSignal lines_;
  OutputsOf<TypeId::MacdIndicator> out_;
};

}  // namespace

Made make_MacdIndicator(std::size_t fast, std::size_t slow, std::size_t signal) {
  if (auto e = check_fast_slow_signal(fast, slow, signal, "fast period must be strictly less than slow period")) return *e;
  return std::make_unique<MacdIndicator>(fast, slow, signal);
}

}  // namespace tarvel
