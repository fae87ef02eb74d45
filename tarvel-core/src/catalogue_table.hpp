// The catalogue as compile-time data, for the registry and for indicator files: a TypeId per type and
// the table of TypeInfo in the same order (byte order of the names).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tarvel/catalogue.hpp"
#include "tarvel/indicator.hpp"

namespace tarvel {

enum class TypeId : std::uint16_t {
#define TARVEL_TYPE(Name, FeedValue, Signature, FamilyValue, Outputs) Name,
#include "catalogue.def"
#undef TARVEL_TYPE
};

namespace catalogue_detail {

template <class... S>
constexpr std::array<std::string_view, sizeof...(S)> output_list(S... names) {
  return {std::string_view(names)...};
}

#define TARVEL_TYPE(Name, FeedValue, Signature, FamilyValue, Outputs) \
  inline constexpr auto Name##_outputs = output_list Outputs;
#include "catalogue.def"
#undef TARVEL_TYPE

}  // namespace catalogue_detail

inline constexpr TypeInfo kTypes[] = {
#define TARVEL_TYPE(Name, FeedValue, Signature, FamilyValue, Outputs) \
  {#Name, Feed::FeedValue, Signature, Family::FamilyValue, catalogue_detail::Name##_outputs},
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
