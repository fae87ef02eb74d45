#include "tarvel/registry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "catalogue_table.hpp"

namespace tarvel {
namespace {

// A signature usable as a template argument.
struct Signature {
  std::array<char, kMaxParams> letters{};
  std::size_t size = 0;
};

constexpr Signature signature_of(TypeId id) {
  Signature s;
  const std::string_view text = type_info(id).signature;
  for (std::size_t i = 0; i < text.size(); ++i) s.letters[i] = text[i];
  s.size = text.size();
  return s;
}

template <char Letter>
struct Param;
template <>
struct Param<kCount> {
  using type = std::size_t;
  static type get(const ParamValue& p) noexcept { return p.count; }
};
template <>
struct Param<kReal> {
  using type = double;
  static type get(const ParamValue& p) noexcept { return p.real; }
};
template <>
struct Param<kSigned> {
  using type = std::int32_t;
  static type get(const ParamValue& p) noexcept { return p.i32; }
};
template <>
struct Param<kUnsigned> {
  using type = std::uint32_t;
  static type get(const ParamValue& p) noexcept { return p.u32; }
};

// The function type of a factory: Made(std::size_t, double) for "CR".
template <Signature S, class = std::make_index_sequence<S.size>>
struct FactoryType;
template <Signature S, std::size_t... I>
struct FactoryType<S, std::index_sequence<I...>> {
  using type = Made(typename Param<S.letters[I]>::type...);
};
template <Signature S>
using FactoryOf = typename FactoryType<S>::type;

}  // namespace

// The factories of the built types, defined in src/indicators/. A factory's parameter types follow its
// signature (C std::size_t, R double, S std::int32_t, U std::uint32_t), so a definition that does not
// match its catalogue line fails to link.
#define TARVEL_BUILT(Name) FactoryOf<signature_of(TypeId::Name)> make_##Name;
#include "built.def"
#undef TARVEL_BUILT

namespace {

using Invoker = Made (*)(const Params&);

template <Signature S, FactoryOf<S>* F, std::size_t... I>
Made call(const Params& p, std::index_sequence<I...>) {
  return F(Param<S.letters[I]>::get(p[I])...);
}

template <Signature S, FactoryOf<S>* F>
Made invoke(const Params& p) {
  return call<S, F>(p, std::make_index_sequence<S.size>{});
}

// Indexed like kTypes; null for the types not built yet.
constexpr std::array<Invoker, kTypeCount> kFactories = [] {
  std::array<Invoker, kTypeCount> table{};
#define TARVEL_BUILT(Name) table[static_cast<std::size_t>(TypeId::Name)] = &invoke<signature_of(TypeId::Name), &make_##Name>;
#include "built.def"
#undef TARVEL_BUILT
  return table;
}();

constexpr bool catalogue_is_well_formed() {
  for (std::size_t i = 0; i < kTypeCount; ++i) {
    if (i > 0 && !(kTypes[i - 1].name < kTypes[i].name)) return false;
    if (kTypes[i].signature.size() > kMaxParams) return false;
    for (char c : kTypes[i].signature)
      if (c != kCount && c != kReal && c != kSigned && c != kUnsigned) return false;
  }
  return true;
}
static_assert(catalogue_is_well_formed(), "catalogue.def: names must be sorted and unique, signatures CRSU");

std::optional<std::size_t> index_of(std::string_view name) noexcept {
  const auto* it = std::lower_bound(std::begin(kTypes), std::end(kTypes), name,
                                    [](const TypeInfo& t, std::string_view n) { return t.name < n; });
  if (it == std::end(kTypes) || it->name != name) return std::nullopt;
  return static_cast<std::size_t>(it - std::begin(kTypes));
}

// Integral within one ulp of 1: the tolerance for parameters written as integers.
constexpr double kIntegerTolerance = 2.220446049250313e-16;

bool near_integer(double x) noexcept { return std::fabs(x - std::trunc(x)) <= kIntegerTolerance; }

std::size_t saturating_count(double x) noexcept {
  constexpr double limit = 18446744073709551616.0;  // 2^64
  if (x >= limit) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(x);
}

}  // namespace

std::string FactoryError::display() const {
  if (kind == Kind::UnknownType) return "unknown indicator type: " + type_name;
  return "invalid parameters for indicator " + type_name + ": " + message;
}

std::span<const TypeInfo> catalogue() noexcept { return kTypes; }

const TypeInfo* find_type(std::string_view name) noexcept {
  const std::optional<std::size_t> i = index_of(name);
  return i ? &kTypes[*i] : nullptr;
}

std::optional<Feed> feed_of(std::string_view name) noexcept {
  const TypeInfo* t = find_type(name);
  if (t == nullptr) return std::nullopt;
  return t->feed;
}

std::string_view resolve_alias(std::string_view name) noexcept {
  if (name == "Bollinger") return "BollingerBands";
  if (name == "Macd") return "MacdIndicator";
  return name;
}

bool is_built(std::string_view name) noexcept {
  const std::optional<std::size_t> i = index_of(name);
  return i && kFactories[*i] != nullptr;
}

Expected<Params, std::string> read_parameters(std::string_view signature, std::span<const double> raw) {
  Params out{};
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const std::string position = std::to_string(i);
    if (i >= raw.size()) return "missing parameter #" + position;
    const double x = raw[i];
    if (!std::isfinite(x)) return "parameter #" + position + " must be finite";
    const auto got = [&] { return ", got " + format_number(x); };
    switch (signature[i]) {
      case kCount:
        if (!(x > 0) || !near_integer(x)) return "parameter #" + position + " must be a positive integer" + got();
        out[i].count = saturating_count(x);
        break;
      case kReal:
        out[i].real = x;
        break;
      case kSigned:
        if (!near_integer(x) || x < -2147483648.0 || x > 2147483647.0)
          return "parameter #" + position + " must be an i32" + got();
        out[i].i32 = static_cast<std::int32_t>(x);
        break;
      case kUnsigned:
        if (x < 0 || !near_integer(x) || x > 4294967295.0)
          return "parameter #" + position + " must be a u32" + got();
        out[i].u32 = static_cast<std::uint32_t>(x);
        break;
      default:
        return "parameter #" + position + " has an unknown kind";
    }
  }
  return out;
}

Created create_indicator(std::string_view name, std::span<const double> params) {
  name = resolve_alias(name);
  const std::optional<std::size_t> i = index_of(name);
  if (!i || kFactories[*i] == nullptr) return FactoryError{FactoryError::Kind::UnknownType, std::string(name), {}};

  Expected<Params, std::string> converted = read_parameters(kTypes[*i].signature, params);
  if (!converted)
    return FactoryError{FactoryError::Kind::InvalidParameters, std::string(name), std::move(converted).error()};

  Made made = kFactories[*i](*converted);
  if (!made) return FactoryError{FactoryError::Kind::InvalidParameters, std::string(name), made.error().display()};
  return std::move(made).value();
}

}  // namespace tarvel
