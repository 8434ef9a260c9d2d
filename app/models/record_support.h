/*
 * Turns records into text and hash codes by choosing a form for each field's type at compile time,
 * and supplies the set and map containers that records hold. The VELQUIN_RECORD macros expand a
 * field list into a toString and a hashValue for one type, which pass each listed field to
 * RecordPrinter or hashOf. appendValue and hashOf call themselves for container items and
 * optionals, and reach a nested record through its own toString or hashValue. Those functions must
 * therefore be declared before a type that holds the record is printed or hashed.
 */
#pragma once
// Value-record support: text forms ("Name(field: value, ...)" with secrets masked), hashes
// consistent with equality, and the insertion-ordered set and map that records hold.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/common/util/json_read.h"
#include "app/enum/enum_traits.h"
#include "app/models/core_payload.h"

namespace velquin {

// Insertion-ordered set: members keep the order in which they were added; equality and hash
// ignore that order.
template <class T>
class OrderedSet {
public:
    OrderedSet() = default;
    // Goes through insert, so repeats are dropped and the first one fixes the place: {3, 1, 3}
    // becomes 3, 1.
    OrderedSet(std::initializer_list<T> init) {
        for (const auto& v : init)
            insert(v);
    }
    template <class It>
    OrderedSet(It first, It last) {
        for (; first != last; ++first)
            insert(*first);
    }
    // Returns false and leaves the set alone when an equal member is already there, so the earlier
    // member keeps its place.
    bool insert(const T& v) {
        if (contains(v))
            return false;
        items_.push_back(v);
        return true;
    }
    // A linear search that needs only == on T, with no hash or ordering; each insert pays for one
    // such scan.
    bool contains(const T& v) const {
        return std::find(items_.begin(), items_.end(), v) != items_.end();
    }
    // The remaining members keep their relative order, and a value that is not present changes
    // nothing.
    void erase(const T& v) { std::erase(items_, v); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Only const iteration is offered, because editing a member in place could make two members
    // equal.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<T>& items() const { return items_; }
    // With equal sizes and no repeats on either side, finding every member of a in b is enough;
    // the reverse check would add nothing. So {1, 2} equals {2, 1}.
    friend bool operator==(const OrderedSet& a, const OrderedSet& b) {
        if (a.size() != b.size())
            return false;
        for (const auto& v : a.items_)
            if (!b.contains(v))
                return false;
        return true;
    }

private:
    // Holds no two equal members. Members are added through insert alone, and both equality and
    // the hash rely on that.
    std::vector<T> items_;
};

// Insertion-ordered map; setting an existing key keeps its place. Equality by content.
template <class K, class V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    OrderedMap() = default;
    // A repeated key takes the later value but the earlier place: {a:1, b:2, a:3} becomes a:3,
    // b:2.
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& [k, v] : init)
            set(k, v);
    }
    // Scans for the key first, since appending blindly could store it twice and find would then
    // see only the first entry.
    void set(const K& k, V v) {
        for (auto& e : entries_)
            if (e.first == k) {
                e.second = std::move(v);
                return;
            }
        entries_.emplace_back(k, std::move(v));
    }
    // The pointer leads into entries_, so it can dangle once set appends a new key and the vector
    // reallocates. A missing key gives nullptr.
    const V* find(const K& k) const {
        for (const auto& e : entries_)
            if (e.first == k)
                return &e.second;
        return nullptr;
    }
    bool contains(const K& k) const { return find(k) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Iteration is const for the sake of the keys: a key changed in place could collide with
    // another entry.
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    // Keys are unique, so equal sizes plus a matching value for each key of a prove equality
    // without looking from b's side.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        if (a.size() != b.size())
            return false;
        for (const auto& [k, v] : a.entries_) {
            const V* o = b.find(k);
            if (!o || !(*o == v))
                return false;
        }
        return true;
    }

private:
    // At most one entry per key, in the order in which the keys were first set.
    std::vector<value_type> entries_;
};

using StringMap = OrderedMap<std::string, std::string>;

namespace detail {

// The result depends on the order of mixing, so the same values folded in another order normally
// give another hash. Unsigned arithmetic wraps, so overflow is harmless here.
inline std::size_t hashMix(std::size_t seed, std::size_t v) {
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Satisfied when a hashValue for T can be found, normally by argument-dependent lookup in T's own
// namespace. The answer for a type must not change within a program, so declare the function
// before the first check.
template <class T>
concept HasRecordHash = requires(const T& v) {
    hashValue(v);
};
template <class T>
concept HasRecordText = requires(const T& v) {
    toString(v);
};

// These traits recognise exact template types for the branches below. The callers deduce T from a
// const T& parameter, so T carries no const that would defeat the match.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOrderedSet : std::false_type {};
template <class T>
struct IsOrderedSet<OrderedSet<T>> : std::true_type {};
template <class T>
struct IsOrderedMap : std::false_type {};
template <class K, class V>
struct IsOrderedMap<OrderedMap<K, V>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

std::string formatDouble(double d);
std::string jsonText(const Json& v);

template <class T>
void appendValue(std::string& out, const T& v);

template <class T>
void appendValue(std::string& out, const T& v) {
    // bool has to be tested before the integral branch, which would also accept it and print 1 or
    // 0.
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (TracedEnum<T>) {
        out += enumToString(v);
    } else if constexpr (std::is_integral_v<T>) {
        out += std::to_string(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        out += formatDouble(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        // Takes std::string, string views and character pointers alike. The text goes in without
        // quotes or escapes, so the output is meant for reading and cannot be parsed back
        // reliably.
        out += std::string_view(v);
    } else if constexpr (std::is_same_v<T, Json>) {
        out += jsonText(v);
    } else if constexpr (IsOptional<T>::value) {
        // An empty optional prints as null; a filled one prints just like its bare value.
        if (v)
            appendValue(out, *v);
        else
            out += "null";
    } else if constexpr (IsVector<T>::value || IsOrderedSet<T>::value) {
        // Brackets tell the two apart: a vector of 1 and 2 prints as [1, 2], a set as {1, 2}.
        // Empty ones print as [] and {}.
        out += IsVector<T>::value ? "[" : "{";
        bool first = true;
        for (const auto& item : v) {
            if (!first)
                out += ", ";
            first = false;
            appendValue(out, item);
        }
        out += IsVector<T>::value ? "]" : "}";
    } else if constexpr (IsOrderedMap<T>::value) {
        out += "{";
        bool first = true;
        // Entries print in insertion order, so two maps that compare equal can still have
        // different texts.
        for (const auto& [k, item] : v) {
            if (!first)
                out += ", ";
            first = false;
            appendValue(out, k);
            out += ": ";
            appendValue(out, item);
        }
        out += "}";
    } else if constexpr (IsSharedPtr<T>::value) {
        // Prints the object pointed to, whereas hashOf uses its address: two pointers to equal
        // objects share a text but not, as a rule, a hash.
        if (v)
            appendValue(out, *v);
        else
            out += "null";
    } else if constexpr (HasRecordText<T>) {
        // A nested record builds its text with its own RecordPrinter, so its field names get their
        // own secrecy check.
        out += toString(v);
    } else {
        // The condition depends on T, so it fails only when this branch is instantiated for an
        // unsupported type, not whenever the header is read.
        static_assert(sizeof(T) == 0, "no text form for this type");
    }
}

template <class T>
std::size_t hashOf(const T& v);

template <class T>
std::size_t hashOf(const T& v) {
    if constexpr (std::is_same_v<T, Json>) {
        return jsonHashUnordered(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        // 0.0 and -0.0 compare equal but may differ in their bits, so both are hashed as 0.0. A
        // float is widened to double first.
        return std::hash<double>{}(v == 0 ? 0.0 : static_cast<double>(v));
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        return std::hash<T>{}(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        // Hashing through a view gives a std::string and a string view with the same characters
        // the same hash.
        return std::hash<std::string_view>{}(std::string_view(v));
    } else if constexpr (IsOptional<T>::value) {
        // Mixing with 1 keeps a filled optional whose value hashes to 0 apart from an empty one,
        // which gives 0.
        return v ? hashMix(1, hashOf(*v)) : 0;
    } else if constexpr (IsVector<T>::value) {
        // The fold is order-sensitive, as vector equality is. The differing start values here and
        // below also keep an empty vector, set and map apart.
        std::size_t h = 0x1f;
        for (const auto& item : v)
            h = hashMix(h, hashOf(item));
        return h;
    } else if constexpr (IsOrderedSet<T>::value) {
        std::size_t h = 0x2f;
        // Addition does not depend on order, so sets that are equal but were filled differently
        // hash alike. Each item is mixed before it is added, so that the sum is not just one of
        // raw hashes.
        for (const auto& item : v)
            h += hashMix(0x3f, hashOf(item));
        return h;
    } else if constexpr (IsOrderedMap<T>::value) {
        std::size_t h = 0x4f;
        // Key and value are mixed into one number before the order-free sum, so {a:1, b:2} and
        // {a:2, b:1} normally differ although they hold the same keys and values.
        for (const auto& [k, item] : v)
            h += hashMix(hashOf(k), hashOf(item));
        return h;
    } else if constexpr (IsSharedPtr<T>::value) {
        // Matches shared_ptr's own ==, which compares addresses and not the objects behind them.
        return std::hash<const void*>{}(v.get());
    } else if constexpr (HasRecordHash<T>) {
        return hashValue(v);
    } else {
        static_assert(sizeof(T) == 0, "no hash for this type");
    }
}

// Field names whose non-empty text values never appear in a text form.
bool isSecretFieldName(std::string_view name);

// Builds one record's text in a single pass: the constructor opens the bracket, field adds one
// entry per call and finish closes it. Name P with a = 1 and b = true gives "P(a: 1, b: true)".
class RecordPrinter {
public:
    explicit RecordPrinter(std::string_view name) : out_(name) { out_ += "("; }
    template <class T>
    void field(std::string_view name, const T& value) {
        // The separator goes before each field but the first, so no trailing comma has to be
        // removed at the end.
        if (!first_)
            out_ += ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
        // The check must happen here, because appendValue never sees the field name. An empty
        // value is not masked, so a reader can tell an unset field from a set one.
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            if (isSecretFieldName(name) && !std::string_view(value).empty()) {
                out_ += "***";
                return;
            }
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            // The whole list becomes a single "***", which hides the number of entries as well.
            if (isSecretFieldName(name) && !value.empty()) {
                out_ += "***";
                return;
            }
        }
        appendValue(out_, value);
    }
    // Adds the bracket to a copy, leaving out_ still open.
    std::string finish() { return out_ + ")"; }

private:
    std::string out_;
    bool first_ = true;
};

// Starts a record's hash from its type name, so that two types with the same field values normally
// differ. std::hash is only promised to be stable within one run, so these hashes should not be
// stored.
inline std::size_t typeSeed(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

}  // namespace detail

// Hash functor for unordered containers of records.
struct RecordHash {
    // Containers pair this with ==. A field that equality ignores must stay out of the record's
    // hash list, or equal records could land in different buckets.
    template <class T>
    std::size_t operator()(const T& v) const {
        return detail::hashOf(v);
    }
};

}  // namespace velquin

// Argument iteration up to 40 fields.
#define VELQUIN_PP_EXPAND(x) x
// Ends the chain. Nothing is placed between the expansions, so the macro passed as m must bring
// its own semicolon.
#define VELQUIN_PP_FE_1(m, x) m(x)
// Each step applies m to the first argument and hands the rest to the step one lower. The extra
// expansion makes preprocessors that pass __VA_ARGS__ on as one argument split it again.
#define VELQUIN_PP_FE_2(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_1(m, __VA_ARGS__))
#define VELQUIN_PP_FE_3(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_2(m, __VA_ARGS__))
#define VELQUIN_PP_FE_4(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_3(m, __VA_ARGS__))
#define VELQUIN_PP_FE_5(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_4(m, __VA_ARGS__))
#define VELQUIN_PP_FE_6(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_5(m, __VA_ARGS__))
#define VELQUIN_PP_FE_7(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_6(m, __VA_ARGS__))
#define VELQUIN_PP_FE_8(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_7(m, __VA_ARGS__))
#define VELQUIN_PP_FE_9(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_8(m, __VA_ARGS__))
#define VELQUIN_PP_FE_10(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_9(m, __VA_ARGS__))
#define VELQUIN_PP_FE_11(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_10(m, __VA_ARGS__))
#define VELQUIN_PP_FE_12(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_11(m, __VA_ARGS__))
#define VELQUIN_PP_FE_13(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_12(m, __VA_ARGS__))
#define VELQUIN_PP_FE_14(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_13(m, __VA_ARGS__))
#define VELQUIN_PP_FE_15(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_14(m, __VA_ARGS__))
#define VELQUIN_PP_FE_16(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_15(m, __VA_ARGS__))
#define VELQUIN_PP_FE_17(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_16(m, __VA_ARGS__))
#define VELQUIN_PP_FE_18(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_17(m, __VA_ARGS__))
#define VELQUIN_PP_FE_19(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_18(m, __VA_ARGS__))
#define VELQUIN_PP_FE_20(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_19(m, __VA_ARGS__))
#define VELQUIN_PP_FE_21(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_20(m, __VA_ARGS__))
#define VELQUIN_PP_FE_22(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_21(m, __VA_ARGS__))
#define VELQUIN_PP_FE_23(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_22(m, __VA_ARGS__))
#define VELQUIN_PP_FE_24(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_23(m, __VA_ARGS__))
#define VELQUIN_PP_FE_25(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_24(m, __VA_ARGS__))
#define VELQUIN_PP_FE_26(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_25(m, __VA_ARGS__))
#define VELQUIN_PP_FE_27(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_26(m, __VA_ARGS__))
#define VELQUIN_PP_FE_28(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_27(m, __VA_ARGS__))
#define VELQUIN_PP_FE_29(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_28(m, __VA_ARGS__))
#define VELQUIN_PP_FE_30(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_29(m, __VA_ARGS__))
#define VELQUIN_PP_FE_31(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_30(m, __VA_ARGS__))
#define VELQUIN_PP_FE_32(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_31(m, __VA_ARGS__))
#define VELQUIN_PP_FE_33(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_32(m, __VA_ARGS__))
#define VELQUIN_PP_FE_34(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_33(m, __VA_ARGS__))
#define VELQUIN_PP_FE_35(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_34(m, __VA_ARGS__))
#define VELQUIN_PP_FE_36(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_35(m, __VA_ARGS__))
#define VELQUIN_PP_FE_37(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_36(m, __VA_ARGS__))
#define VELQUIN_PP_FE_38(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_37(m, __VA_ARGS__))
#define VELQUIN_PP_FE_39(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_38(m, __VA_ARGS__))
#define VELQUIN_PP_FE_40(m, x, ...) m(x) VELQUIN_PP_EXPAND(VELQUIN_PP_FE_39(m, __VA_ARGS__))
// Returns its 41st argument. The fields push the list of step names to the right, so the name that
// lands on N is the one matching the field count.
#define VELQUIN_PP_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16,     \
                        _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, \
                        _32, _33, _34, _35, _36, _37, _38, _39, _40, N, ...)                       \
    N
// With three fields, the names from FE_40 down to FE_4 fill the other 37 places and N becomes
// FE_3. Going past 40 needs a new step, a new placeholder in PICK and a new first name in this
// list, all together.
#define VELQUIN_PP_FOR_EACH(m, ...)                                                               \
    VELQUIN_PP_EXPAND(VELQUIN_PP_PICK(                                                            \
        __VA_ARGS__, VELQUIN_PP_FE_40, VELQUIN_PP_FE_39, VELQUIN_PP_FE_38, VELQUIN_PP_FE_37,      \
        VELQUIN_PP_FE_36, VELQUIN_PP_FE_35, VELQUIN_PP_FE_34, VELQUIN_PP_FE_33, VELQUIN_PP_FE_32, \
        VELQUIN_PP_FE_31, VELQUIN_PP_FE_30, VELQUIN_PP_FE_29, VELQUIN_PP_FE_28, VELQUIN_PP_FE_27, \
        VELQUIN_PP_FE_26, VELQUIN_PP_FE_25, VELQUIN_PP_FE_24, VELQUIN_PP_FE_23, VELQUIN_PP_FE_22, \
        VELQUIN_PP_FE_21, VELQUIN_PP_FE_20, VELQUIN_PP_FE_19, VELQUIN_PP_FE_18, VELQUIN_PP_FE_17, \
        VELQUIN_PP_FE_16, VELQUIN_PP_FE_15, VELQUIN_PP_FE_14, VELQUIN_PP_FE_13, VELQUIN_PP_FE_12, \
        VELQUIN_PP_FE_11, VELQUIN_PP_FE_10, VELQUIN_PP_FE_9, VELQUIN_PP_FE_8, VELQUIN_PP_FE_7,    \
        VELQUIN_PP_FE_6, VELQUIN_PP_FE_5, VELQUIN_PP_FE_4, VELQUIN_PP_FE_3, VELQUIN_PP_FE_2,      \
        VELQUIN_PP_FE_1)(m, __VA_ARGS__))

// Relies on the enclosing function naming its variables printer and record. #f turns the field
// name into the printed label, which is also what the secrecy check sees, so renaming a field can
// change whether it is masked.
#define VELQUIN_RECORD_PRINT_FIELD(f) printer.field(#f, record.f);
// Folds into the local seed of the enclosing function; reordering the field list therefore changes
// the hash but not its agreement with equality.
#define VELQUIN_RECORD_HASH_FIELD(f) \
    seed = ::velquin::detail::hashMix(seed, ::velquin::detail::hashOf(record.f));

// Declares the text form and hash of a record from its field list (declared order).
#define VELQUIN_RECORD_TEXT(T, ...)                                  \
    inline std::string toString(const T& record) {                   \
        ::velquin::detail::RecordPrinter printer(#T);                \
        VELQUIN_PP_FOR_EACH(VELQUIN_RECORD_PRINT_FIELD, __VA_ARGS__) \
        return printer.finish();                                     \
    }
// Available apart from the text macro, so a record can take one and write the other by hand. Use
// it at namespace scope in the record's own namespace, where argument-dependent lookup will find
// the function.
#define VELQUIN_RECORD_HASH(T, ...)                                 \
    inline std::size_t hashValue(const T& record) {                 \
        std::size_t seed = ::velquin::detail::typeSeed(#T);         \
        VELQUIN_PP_FOR_EACH(VELQUIN_RECORD_HASH_FIELD, __VA_ARGS__) \
        return seed;                                                \
    }
#define VELQUIN_RECORD(T, ...)          \
    VELQUIN_RECORD_TEXT(T, __VA_ARGS__) \
    VELQUIN_RECORD_HASH(T, __VA_ARGS__)

namespace velquin {
// copyWith-style update: a copy with the changes that `change` makes to it.
template <class T, class F>
T copyWith(const T& value, F&& change) {
    // The callback gets the copy by reference and its return value is ignored; the original stays
    // as it was, even if the callback throws.
    T copy = value;
    change(copy);
    return copy;
}
}  // namespace velquin
