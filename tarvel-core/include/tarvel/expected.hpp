// A value or an error, for fallible steps whose failures are values (no exceptions).
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarvel {

// Holds either a T or an E. Implicitly built from anything convertible to T, or from an E.
template <class T, class E>
class Expected {
  static_assert(!std::is_convertible_v<E, T> && !std::is_convertible_v<T, E>,
                "T and E must be distinguishable");

 public:
  template <class U>
    requires std::convertible_to<U&&, T> && (!std::same_as<std::remove_cvref_t<U>, E>)
  Expected(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

}  // namespace tarvel
