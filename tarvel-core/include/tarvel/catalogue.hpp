// What the library knows about every indicator type: feed, parameter signature and names, family,
// outputs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarvel/feed.hpp"

namespace tarvel {

enum class Family : std::uint8_t {
  Averages,        // moving averages and smoothers
  Momentum,        // momentum, oscillators and volume flow
  Volatility,      // volatility, dispersion and distribution statistics
  RiskRatios,      // rolling risk and performance ratios
  Cycles,          // cycle and signal-processing filters
  Patterns,        // candlestick and chart patterns
  Bands,           // bands, channels, stops and price levels
  VolumeProfile,   // volume and market-profile indicators
  Pair,            // pair and cross-asset statistics
  Microstructure,  // order-book, trade and derivatives indicators
  Breadth,         // market breadth indicators
  MultiLine,       // multi-line oscillators and multi-output statistics
};

// Signature letters: one per leading parameter.
inline constexpr char kCount = 'C';     // positive integer (a window length or other count)
inline constexpr char kReal = 'R';      // finite f64
inline constexpr char kSigned = 'S';    // signed 32-bit integer
inline constexpr char kUnsigned = 'U';  // unsigned 32-bit integer

// The longest signature of any type.
inline constexpr std::size_t kMaxParams = 9;

// One leading parameter: what it means, and its usual value where a published convention exists. The
// registry never applies a default (a specification lists every parameter); it is information for
// the Python layer and the docs.
struct ParamInfo {
  std::string_view name;                // lower_snake_case, e.g. "period", "multiplier"
  std::optional<double> default_value;  // e.g. 14 for Rsi's period; empty when there is no convention
};

struct TypeInfo {
  std::string_view name;                      // canonical type name, upper camel case
  Feed feed;                                  // what the type consumes
  std::string_view signature;                 // e.g. "CR"; empty when the type reads no parameters
  Family family;
  std::span<const ParamInfo> params;          // one per signature letter, in order
  std::span<const std::string_view> outputs;  // named outputs in order; empty for single-output types
};

// Every type, in ascending byte order of the names.
std::span<const TypeInfo> catalogue() noexcept;

// The entry of a canonical type name (exact, case-sensitive; aliases are not resolved), or null.
const TypeInfo* find_type(std::string_view name) noexcept;

}  // namespace tarvel
