#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavro {

template <typename T>
class Boxed;

template <typename T>
inline constexpr bool is_boxed_v = false;
template <typename T>
inline constexpr bool is_boxed_v<Boxed<T>> = true;

// An optional value kept out of line, so that it costs a pointer where it is absent or rare. It is
// copied, compared and used as a std::optional<T> is: the value, never the pointer, is what counts.
template <typename T>
class Boxed {
 public:
  Boxed() = default;
  Boxed(std::nullopt_t) {}
  template <typename U = T>
    requires(!is_boxed_v<std::remove_cvref_t<U>> && !std::same_as<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> && std::constructible_from<T, U &&>)
  Boxed(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}
  Boxed(std::optional<T> value) {
    if (value) value_ = std::make_unique<T>(std::move(*value));
  }
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }
  void reset() { value_.reset(); }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const Boxed& a, std::nullopt_t) { return !a.has_value(); }
  template <typename U>
    requires(!is_boxed_v<U> && std::convertible_to<const U&, const T&>)
  friend bool operator==(const Boxed& a, const U& b) {
    return a.has_value() && *a == static_cast<const T&>(b);
  }

 private:
  std::unique_ptr<T> value_;
};

// The value a variant's alternative holds: itself, or what its box holds.
template <typename T>
T& unboxed(T& value) {
  return value;
}
template <typename T>
const T& unboxed(const Boxed<T>& boxed) {
  return *boxed;
}
template <typename T>
T& unboxed(Boxed<T>& boxed) {
  return *boxed;
}

// The alternative T of a variant that holds T or Boxed<T>, as std::get_if and std::get give it.
template <typename T, typename... Alternatives>
const T* get_if_unboxed(const std::variant<Alternatives...>* variant) {
  if constexpr ((std::is_same_v<Alternatives, Boxed<T>> || ...)) {
    const auto* boxed = std::get_if<Boxed<T>>(variant);
    return boxed ? &**boxed : nullptr;
  } else {
    return std::get_if<T>(variant);
  }
}
template <typename T, typename... Alternatives>
T* get_if_unboxed(std::variant<Alternatives...>* variant) {
  const auto* found = get_if_unboxed<T>(static_cast<const std::variant<Alternatives...>*>(variant));
  return const_cast<T*>(found);
}
template <typename T, typename... Alternatives>
const T& get_unboxed(const std::variant<Alternatives...>& variant) {
  if constexpr ((std::is_same_v<Alternatives, Boxed<T>> || ...)) {
    return *std::get<Boxed<T>>(variant);
  } else {
    return std::get<T>(variant);
  }
}
template <typename T, typename... Alternatives>
T& get_unboxed(std::variant<Alternatives...>& variant) {
  return const_cast<T&>(get_unboxed<T>(static_cast<const std::variant<Alternatives...>&>(variant)));
}

// std::visit, with each boxed alternative given to the visitor as the value it holds.
template <typename Visitor, typename... Alternatives>
decltype(auto) visit_unboxed(Visitor&& visitor, const std::variant<Alternatives...>& variant) {
  return std::visit([&](const auto& alternative) -> decltype(auto) { return visitor(unboxed(alternative)); },
                    variant);
}
template <typename Visitor, typename... Alternatives>
decltype(auto) visit_unboxed(Visitor&& visitor, std::variant<Alternatives...>& variant) {
  return std::visit([&](auto& alternative) -> decltype(auto) { return visitor(unboxed(alternative)); }, variant);
}

}  // namespace tavro
