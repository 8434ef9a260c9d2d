/*
 * Turns one constexpr table per enum into lookups in both directions. VELQUIN_ENUM_TRAITS
 * specialises EnumTraits, which satisfies TracedEnum and so opens the function templates to that
 * enum. Lookups by value fall back to the first row, while lookups by text report a miss as
 * nullopt or throw JsonReadError. The JSON readers go through enumFromJson and enumFromWord down
 * to enumFromWordOpt.
 */
#pragma once
// Enum metadata: each enum lists its members with their names and wire words once, and the
// text form ("Mode.rule"), word lookups and readers come from that table.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/common/util/json_read.h"

namespace velquin {

template <class E>
struct EnumEntry {
    E value;
    std::string_view name;
    std::string_view word;
};

template <class E>
struct EnumTraits;  // specialised by VELQUIN_ENUM_TRAITS

// The primary template is only declared, so an enum without a specialisation fails this
// constraint. The specialisation must come before the first use with that enum.
template <class E>
concept TracedEnum = requires {
    EnumTraits<E>::entries;
};

// A linear scan. A value that no row lists yields the first row, so the table must not be empty.
// The reference points into static storage and stays valid.
template <TracedEnum E>
constexpr const EnumEntry<E>& enumEntry(E value) {
    for (const auto& e : EnumTraits<E>::entries)
        if (e.value == value)
            return e;
    return EnumTraits<E>::entries[0];
}

template <TracedEnum E>
constexpr std::string_view enumName(E value) {
    return enumEntry(value).name;
}
template <TracedEnum E>
constexpr std::string_view enumWord(E value) {
    return enumEntry(value).word;
}
// The position in the table, not the enumerator's number; an unlisted value gives 0, the same as
// the first row.
template <TracedEnum E>
constexpr std::size_t enumIndex(E value) {
    const auto& all = EnumTraits<E>::entries;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].value == value)
            return i;
    return 0;
}
template <TracedEnum E>
std::string enumToString(E value) {
    return std::string(EnumTraits<E>::typeName) + "." + std::string(enumName(value));
}

template <TracedEnum E>
std::optional<E> enumFromWordOpt(std::string_view word) {
    for (const auto& e : EnumTraits<E>::entries)
        if (e.word == word)
            return e.value;
    return std::nullopt;
}
template <TracedEnum E>
std::optional<E> enumFromNameOpt(std::string_view name) {
    for (const auto& e : EnumTraits<E>::entries)
        if (e.name == name)
            return e.value;
    return std::nullopt;
}

template <TracedEnum E>
std::string enumSupportedWords() {
    std::string out;
    for (const auto& e : EnumTraits<E>::entries) {
        // Even an empty word adds two quotes, so out is empty only before the first row.
        if (!out.empty())
            out += ", ";
        out += "\"" + std::string(e.word) + "\"";
    }
    return out;
}

template <TracedEnum E>
[[noreturn]] void throwUnknownWord(std::string_view word) {
    throw JsonReadError("Invalid argument(s): \"" + std::string(word) +
                        "\" is not one of the supported values: " + enumSupportedWords<E>());
}

template <TracedEnum E>
E enumFromWord(std::string_view word) {
    if (auto v = enumFromWordOpt<E>(word))
        return *v;
    throwUnknownWord<E>(word);
}

// Decodes a JSON value as a wire word; a non-text value is a type error.
template <TracedEnum E>
E enumFromJson(const Json& v, std::string_view key = {}) {
    if (!v.is_string()) {
        // Null is reported as the unknown word "null" along with the supported words; other
        // non-text values go to the type error, which is the only use of key.
        if (v.is_null())
            throwUnknownWord<E>("null");
        throwTypeError(key, "String", v);
    }
    return enumFromWord<E>(v.get_ref<const std::string&>());
}

// The default covers only a field for which jsonField gives no pointer; a found field with an
// unknown word throws instead of falling back.
template <TracedEnum E>
E readEnum(const Json& o, std::string_view key, E def) {
    const Json* v = jsonField(o, key);
    return v ? enumFromJson<E>(*v, key) : def;
}
template <TracedEnum E>
std::optional<E> readOptEnum(const Json& o, std::string_view key) {
    const Json* v = jsonField(o, key);
    if (!v)
        return std::nullopt;
    return enumFromJson<E>(*v, key);
}

}  // namespace velquin

#define VELQUIN_ENUM_N(m) \
    { m, #m, #m }
#define VELQUIN_ENUM_W(m, w) \
    { m, #m, w }
// The using enum line lets rows name members bare, so #m gives "rule" and not "Mode::rule". Invoke
// it inside namespace velquin, with a closing semicolon.
#define VELQUIN_ENUM_TRAITS(E, ...)                                                 \
    template <>                                                                     \
    struct EnumTraits<E> {                                                          \
        using enum E;                                                               \
        static constexpr std::string_view typeName = #E;                            \
        static constexpr auto entries = std::to_array<EnumEntry<E>>({__VA_ARGS__}); \
    }
