// Base of the multi-output profile members: the price profile of the last n candles over b bins,
// rebuilt on every candle once n are held; D::publish(profile, outputs) sets the named values.
#pragma once

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/price_profile.hpp"

namespace tarvel {

template <class D, TypeId kId>
class ProfileIndicator : public CandleIndicator<D> {
 public:
  ProfileIndicator(std::size_t n, std::size_t b, PriceProfile::Weight w) : p_(n, b, w) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!p_.push(c)) return std::nullopt;
    static_cast<D*>(this)->publish(p_, out_);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return p_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  PriceProfile p_;
  OutputsOf<kId> out_;
};


}  // namespace tarvel
