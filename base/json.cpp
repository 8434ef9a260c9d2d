/*
 * Parses, prints and reads JSON values. Both parsers first scan the raw text for excessive
 * nesting, so a refused document never reaches the library; one then reports failure by exception,
 * the other by nullopt. The typed readers go through findMember and convert only values of a
 * matching type.
 */
#include "base/json.h"

#include <cmath>
#include <limits>

namespace base {

// Counts open brackets in one pass, without matching their kinds. With limit 2, "[[1]]" peaks at 2
// and passes, while "[[[" returns true at the third bracket. Stray closers can take the depth
// below zero; rejecting such text is left to the parser.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > limit) {
                    return true;
                }
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

Json parseJson(std::string_view text) {
    if (nestsDeeperThan(text)) {
        throw JsonError("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw JsonError(e.what());
    }
}

std::optional<Json> tryParseJson(std::string_view text) {
    if (nestsDeeperThan(text)) {
        return std::nullopt;
    }
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    // A discarded value means failure; the text "null" parses to an ordinary null value and is
    // returned.
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::string dumpCompact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpPretty(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// The pointer refers into object, so it must not outlive it or a change to its members. A member
// holding null gives a non-null pointer.
const Json* findMember(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> getString(const Json& object, std::string_view key) {
    const Json* v = findMember(object, key);
    if (v == nullptr || !v->is_string()) {
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<bool> getBool(const Json& object, std::string_view key) {
    const Json* v = findMember(object, key);
    if (v == nullptr || !v->is_boolean()) {
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<double> getDouble(const Json& object, std::string_view key) {
    const Json* v = findMember(object, key);
    if (v == nullptr || !v->is_number()) {
        return std::nullopt;
    }
    return v->get<double>();
}

std::optional<int64_t> asInt(const Json& value) {
    // is_number_integer is also true for unsigned values, which need the range check below. The
    // parser stores non-negative integers as unsigned, so 5 takes that branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<int64_t>();
    }
    if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        constexpr double kExact = 9007199254740992.0;  // 2^53
        // 1e3 gives 1000 and 3.5 gives nullopt. 2^53 itself is refused because 2^53 + 1 rounds to
        // the same double.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < kExact) {
            return static_cast<int64_t>(d);
        }
    }
    return std::nullopt;
}

std::optional<uint64_t> asUnsigned(const Json& value) {
    // Comes first because asInt refuses values above the int64_t maximum.
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>();
    }
    auto i = asInt(value);
    if (i && *i >= 0) {
        return static_cast<uint64_t>(*i);
    }
    return std::nullopt;
}

std::optional<int64_t> getInt(const Json& object, std::string_view key) {
    const Json* v = findMember(object, key);
    return v == nullptr ? std::nullopt : asInt(*v);
}

}  // namespace base
