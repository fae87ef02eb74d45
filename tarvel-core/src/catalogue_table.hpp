// The catalogue as compile-time data, for the registry and for indicator files: a TypeId per type and
// the table of TypeInfo in the same order (byte order of the names). Every line is checked here at
// compile time: one parameter name per signature letter, and defaults that parse and fit their kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarvel/catalogue.hpp"
#include "tarvel/indicator.hpp"

namespace tarvel {

enum class TypeId : std::uint16_t {
#define TARVEL_TYPE(Name, FeedValue, Signature, FamilyValue, ParamNames, Outputs) Name,
#include "catalogue.def"
#undef TARVEL_TYPE
};

namespace catalogue_detail {

template <class... S>
constexpr std::array<std::string_view, sizeof...(S)> text_list(S... texts) {
  return {std::string_view(texts)...};
}

// "name" or "name=value": the parts before and after the '='.
constexpr std::string_view param_name(std::string_view text) { return text.substr(0, text.find('=')); }
constexpr std::optional<std::string_view> default_text(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return text.substr(eq + 1);
}

// A plain decimal ("14", "0.02", "-300"), read exactly as strtod would: at most 15 significant digits
// and 22 decimals, so that the digits and the power of ten are exact doubles and the one division
// rounds correctly. Nothing for any other text.
constexpr std::optional<double> parse_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (char c : s) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (++count > 15) return std::nullopt;
    if (point) ++decimals;
  }
  if (count == 0 || (point && decimals == 0) || decimals > 22) return std::nullopt;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double value = static_cast<double>(digits) / scale;
  return negative ? -value : value;
}

constexpr bool is_snake_name(std::string_view s) {
  if (s.empty() || s.front() < 'a' || s.front() > 'z' || s.back() == '_') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

constexpr bool is_integral(double x) { return static_cast<double>(static_cast<std::int64_t>(x)) == x; }

// Whether a default is a value the registry would accept for its signature letter.
constexpr bool fits_kind(double x, char letter) {
  switch (letter) {
    case kCount:
      return x > 0 && x <= 4294967295.0 && is_integral(x);
    case kReal:
      return true;
    case kSigned:
      return x >= -2147483648.0 && x <= 2147483647.0 && is_integral(x);
    case kUnsigned:
      return x >= 0 && x <= 4294967295.0 && is_integral(x);
    default:
      return false;
  }
}

// One unique lower_snake_case name per signature letter; every default parses and fits its letter.
template <std::size_t N>
constexpr bool params_fit(std::string_view signature, const std::array<std::string_view, N>& texts) {
  if (signature.size() != N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (!is_snake_name(param_name(texts[i]))) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (param_name(texts[j]) == param_name(texts[i])) return false;
    if (const auto text = default_text(texts[i])) {
      const std::optional<double> value = parse_decimal(*text);
      if (!value || !fits_kind(*value, signature[i])) return false;
    }
  }
  return true;
}

template <std::size_t N>
constexpr std::array<ParamInfo, N> param_infos(const std::array<std::string_view, N>& texts) {
  std::array<ParamInfo, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[i].name = param_name(texts[i]);
    if (const auto text = default_text(texts[i])) out[i].default_value = parse_decimal(*text);
  }
  return out;
}

#define TARVEL_TYPE(Name, FeedValue, Signature, FamilyValue, ParamNames, Outputs)                       \
  inline constexpr auto Name##_param_texts = text_list ParamNames;                                     \
  static_assert(params_fit(Signature, Name##_param_texts),                                             \
                "catalogue.def, " #Name ": one lower_snake_case name per signature letter, unique, and " \
                "defaults that are plain decimals accepted by their letter");                          \
  inline constexpr auto Name##_params = param_infos(Name##_param_texts);                               \
  inline constexpr auto Name##_outputs = text_list Outputs;
#include "catalogue.def"
#undef TARVEL_TYPE

}  // namespace catalogue_detail

inline constexpr TypeInfo kTypes[] = {
#define TARVEL_TYPE(Name, FeedValue, Signature, FamilyValue, ParamNames, Outputs)                     \
  {#Name, Feed::FeedValue, Signature, Family::FamilyValue, catalogue_detail::Name##_params, \
   catalogue_detail::Name##_outputs},
#include "catalogue.def"
#undef TARVEL_TYPE
};

inline constexpr std::size_t kTypeCount = std::size(kTypes);

constexpr const TypeInfo& type_info(TypeId id) noexcept { return kTypes[static_cast<std::size_t>(id)]; }

// The named outputs of type Id, names taken from the catalogue: `OutputsOf<TypeId::Keltner> out_;`
template <TypeId Id>
class OutputsOf : public NamedOutputs<type_info(Id).outputs.size()> {
  static constexpr std::size_t N = type_info(Id).outputs.size();
  static_assert(N > 0, "the catalogue lists no outputs for this type");

 public:
  constexpr OutputsOf() noexcept
      : NamedOutputs<N>(std::span<const std::string_view, N>(type_info(Id).outputs.data(), N)) {}
};

}  // namespace tarvel
