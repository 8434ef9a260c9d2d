/*
 * Turns a value into text through one compile-time chain of type tests, where the first match from
 * the top decides. Optionals recurse into their content, and toString() results of either kind
 * pass through a helper that yields std::string.
 */
#pragma once
// The text form of a family argument, as diagnostics print it: a free toString() found by
// argument-dependent lookup wins; numbers, texts and optionals have built-in forms.

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

namespace reactive {

template <class T>
std::string describe(const T& value);

namespace detail {

template <class T>
concept HasToString = requires(const T& v) {
    toString(v);
};

template <class T>
concept HasMemberToString = requires(const T& v) {
    v.toString();
};

template <class S>
std::string asStdString(const S& s) {
    if constexpr (std::is_convertible_v<S, std::string>) {
        return std::string(s);
    } else {
        return s.toStdString();
    }
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace detail

template <class T>
std::string describe(const T& value) {
    // Must precede the arithmetic branch, since bool is arithmetic too and std::to_string(true)
    // would give "1".
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_convertible_v<T, std::string>) {
        return std::string(value);
    } else if constexpr (detail::IsOptional<T>::value) {
        // An optional holding 5 prints "5", just like a plain 5; an empty one prints "null".
        return value ? describe(*value) : std::string("null");
    } else if constexpr (detail::HasToString<T>) {
        return detail::asStdString(toString(value));
    } else if constexpr (detail::HasMemberToString<T>) {
        return detail::asStdString(value.toString());
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else {
        // Different arguments can share this text; Family looks entries up by the argument itself,
        // so only their names coincide.
        return "?";
    }
}

}  // namespace reactive
