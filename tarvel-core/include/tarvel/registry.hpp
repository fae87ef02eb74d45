// Building indicators by type name and positional parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tarvel/catalogue.hpp"
#include "tarvel/expected.hpp"
#include "tarvel/feed.hpp"
#include "tarvel/format.hpp"
#include "tarvel/indicator.hpp"

namespace tarvel {

// Why create_indicator failed.
struct FactoryError {
  enum class Kind : std::uint8_t { UnknownType, InvalidParameters };

  Kind kind;
  std::string type_name;  // canonical after alias resolution
  std::string message;    // parameter or constructor message; empty for UnknownType

  // "unknown indicator type: <name>" or "invalid parameters for indicator <name>: <message>".
  std::string display() const;

  friend bool operator==(const FactoryError&, const FactoryError&) = default;
};

using Created = Expected<std::unique_ptr<Indicator>, FactoryError>;

// The feed of a canonical type name; nothing for aliases and unknown names.
std::optional<Feed> feed_of(std::string_view name) noexcept;

// Builds the type `name` ("Bollinger" and "Macd" are aliases of "BollingerBands" and "MacdIndicator")
// from the leading parameters its signature reads; extra parameters are ignored. Throws only when a
// window cannot be allocated (std::bad_alloc).
Created create_indicator(std::string_view name, std::span<const double> params);

// The canonical name of an alias, or the name itself.
std::string_view resolve_alias(std::string_view name) noexcept;

// True when the type's factory is linked in (a canonical name; false for unknown names).
bool is_built(std::string_view name) noexcept;

// One parameter after conversion; only the field of its signature letter is set.
struct ParamValue {
  std::size_t count = 0;   // C: truncated toward zero, saturating
  double real = 0;         // R
  std::int32_t i32 = 0;    // S
  std::uint32_t u32 = 0;   // U
};

using Params = std::array<ParamValue, kMaxParams>;

// Reads and converts the leading parameters of `signature`; the message of the first failing one:
// "missing parameter #i", "parameter #i must be finite", "... must be a positive integer, got x",
// "... must be an i32, got x", "... must be a u32, got x".
Expected<Params, std::string> read_parameters(std::string_view signature, std::span<const double> raw);


}  // namespace tarvel
