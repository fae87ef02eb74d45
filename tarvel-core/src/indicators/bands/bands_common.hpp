// Pieces shared by the band, stop and level indicators of this folder.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// A multiplier or fraction that must be positive: anything not > 0 (or not finite) is rejected.
inline bool bad_multiplier(double k) noexcept { return !(std::isfinite(k) && k > 0); }

// The common multiplier-then-period check of the two-parameter members.
inline std::optional<CoreError> check_multiplier_then_period(double k, std::size_t n) noexcept {
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return check_period(n);
}

// The common period-then-multiplier check.
inline std::optional<CoreError> check_period_then_multiplier(std::size_t n, double k) noexcept {
  if (auto e = check_period(n)) return e;
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return std::nullopt;
}

// A candle indicator publishing the catalogue outputs of type Id: D::on_candle sets out_ and returns
// out_.primary().
template <class D, TypeId Id>
class CandleLines : public CandleIndicator<D> {
 public:
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

  template <class... V>
  std::optional<double> publish(V... values) noexcept {
    out_.set(values...);
    return out_.primary();
  }

 private:
  OutputsOf<Id> out_;
};

// The same for close-input members (D::on_close).
template <class D, TypeId Id>
class CloseLines : public CloseIndicator<D> {
 public:
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

  template <class... V>
  std::optional<double> publish(V... values) noexcept {
    out_.set(values...);
    return out_.primary();
  }

 private:
  OutputsOf<Id> out_;
};

// DeMark's X of a candle: 2 L + H + C when it closed down, 2 H + L + C when up, H + L + 2 C otherwise.
inline double demark_x(const Candle& c) noexcept {
  if (c.open > c.close) return 2 * c.low + c.high + c.close;
  if (c.open < c.close) return 2 * c.high + c.low + c.close;
  return c.high + c.low + 2 * c.close;
}

// The value at abscissa t of the line through (t1, p1) and (t2, p2), t1 != t2.
inline double line_at(double t1, double p1, double t2, double p2, double t) noexcept {
  return p2 + (p2 - p1) / (t2 - t1) * (t - t2);
}

}  // namespace tarvel
