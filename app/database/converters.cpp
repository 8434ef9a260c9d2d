/*
 * Turns typed column values into compact JSON text and back. Writing builds the JSON and dumps it
 * without checks, while reading parses the text, checks its shape and throws on a mismatch. The
 * string map, list, set and subscription readers run inside decodeOrRestoreDefault with an empty
 * default; the JSON map, icon and IP quality readers let the exception reach the caller.
 */
#include "app/database/converters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/common/util/converter.h"
#include "app/common/util/json_read.h"
#include "app/database/db_log.h"

namespace velquin::db {
namespace {

using base::Json;

Json parse(const std::string& text) {
    return base::parseJson(text);
}

// One element of another type rejects the whole array: ["a", 1] throws and gives no partial list.
std::vector<std::string> readStringArray(const std::string& text) {
    Json j = parse(text);
    if (!j.is_array()) {
        throw std::runtime_error("expected a JSON array, got " + std::string(j.type_name()));
    }
    std::vector<std::string> out;
    out.reserve(j.size());
    for (const auto& e : j) {
        if (!e.is_string()) {
            throw std::runtime_error("expected a text element, got " + std::string(e.type_name()));
        }
        out.push_back(e.get<std::string>());
    }
    return out;
}

}  // namespace

std::string StringMapConverter::toSql(const StringMap& value) {
    // Started as an object so that an empty map is written as {}. A default Json is null, which
    // fromSql would reject.
    Json o = Json::object();
    for (const auto& [k, v] : value) {
        // Assignment overwrites, so a key that occurs twice in the map is stored with its last
        // value.
        o[k] = v;
    }
    return base::dumpCompact(o);
}

StringMap StringMapConverter::fromSql(const std::string& text) {
    return velquin::decodeOrRestoreDefault(
        "string map",
        [&] {
            Json j = parse(text);
            if (!j.is_object()) {
                throw std::runtime_error("expected a JSON object, got " +
                                         std::string(j.type_name()));
            }
            StringMap out;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!it.value().is_string()) {
                    throw std::runtime_error("value of " + it.key() + " is not a text");
                }
                out.emplace_back(it.key(), it.value().get<std::string>());
            }
            return out;
        },
        [] { return StringMap{}; });
}

std::string StringListConverter::toSql(const StringList& value) {
    return base::dumpCompact(jsonList(value));
}

StringList StringListConverter::fromSql(const std::string& text) {
    return velquin::decodeOrRestoreDefault(
        "string list", [&] { return readStringArray(text); }, [] { return StringList{}; });
}

std::string StringSetConverter::toSql(const StringSet& value) {
    return base::dumpCompact(jsonList(value));
}

StringSet StringSetConverter::fromSql(const std::string& text) {
    return velquin::decodeOrRestoreDefault(
        "string set",
        [&] {
            StringSet out;
            // Keeps the first of equal entries and their order, so ["b","a","b"] reads as b, a.
            // The search is linear, which suits short lists.
            for (auto& s : readStringArray(text)) {
                if (std::find(out.begin(), out.end(), s) == out.end()) {
                    out.push_back(std::move(s));
                }
            }
            return out;
        },
        [] { return StringSet{}; });
}

std::string JsonMapConverter::toSql(const base::Json& object) {
    return base::dumpCompact(object);
}

// There is no default here, so text that is not an object throws to the caller. toSql writes
// whatever JSON it is given; pass it an object, or the text will not read back.
base::Json JsonMapConverter::fromSql(const std::string& text) {
    Json j = parse(text);
    if (!j.is_object()) {
        throw std::runtime_error("expected a JSON object, got " + std::string(j.type_name()));
    }
    return j;
}

SubscriptionFigures SubscriptionInfoConverter::fromJson(const base::Json& o) {
    return subscriptionInfoFromJson(o);
}

std::optional<std::string> SubscriptionInfoConverter::toSql(
    const std::optional<SubscriptionFigures>& value) {
    if (!value) {
        return std::nullopt;
    }
    Json o = Json::object();
    o["upload"] = value->upload;
    o["download"] = value->download;
    o["total"] = value->total;
    o["expire"] = value->expire;
    return base::dumpCompact(o);
}

std::optional<SubscriptionFigures> SubscriptionInfoConverter::fromSql(
    const std::optional<std::string>& text) {
    // A missing text is a normal state and not damage, so it skips decoding. The default for
    // damaged text is also empty, and callers cannot tell the two apart by the result.
    if (!text) {
        return std::nullopt;
    }
    // The return type is spelled out because fromJson gives plain figures, while both lambdas have
    // to give an optional.
    return velquin::decodeOrRestoreDefault(
        "subscription info",
        [&]() -> std::optional<SubscriptionFigures> { return fromJson(parse(*text)); },
        [] { return std::optional<SubscriptionFigures>{}; });
}

std::string IconSetIconsConverter::toSql(const std::vector<IconEntry>& icons) {
    Json a = Json::array();
    for (const auto& i : icons) {
        a.push_back(Json{{"name", i.name}, {"url", i.url}});
    }
    return base::dumpCompact(a);
}

// A single icon without a name or url rejects the whole list; an empty array gives an empty list.
std::vector<IconEntry> IconSetIconsConverter::fromSql(const std::string& text) {
    Json j = parse(text);
    if (!j.is_array()) {
        throw std::runtime_error("icons: expected a JSON array");
    }
    std::vector<IconEntry> out;
    for (const auto& e : j) {
        auto name = base::getString(e, "name");
        auto url = base::getString(e, "url");
        if (!name || !url) {
            throw std::runtime_error("icon without a text name and url");
        }
        out.push_back({*name, *url});
    }
    return out;
}

std::string IpQualityConverter::toSql(const base::Json& quality) {
    return base::dumpCompact(quality);
}

// Checks only ip, source and type, then returns the whole object, so other members are kept
// unchecked. The ip has to be a text, but its form is not looked at.
base::Json IpQualityConverter::fromSql(const std::string& text) {
    static const std::vector<std::string> kSources{"identMe",  "ipApiCom",   "ipQuery",
                                                   "ipLocate", "proxyCheck", "ipApiIs"};
    static const std::vector<std::string> kTypes{"residential", "mobile", "business", "hosting"};
    Json j = parse(text);
    if (!j.is_object()) {
        throw std::runtime_error("IP quality: expected a JSON object");
    }
    // Throws unless the member is exactly one of the words, case included: "hosting" passes and
    // "Hosting" does not.
    auto word = [&](const char* key, const std::vector<std::string>& words) {
        auto v = base::getString(j, key);
        if (!v || std::find(words.begin(), words.end(), *v) == words.end()) {
            throw std::runtime_error(std::string("IP quality: invalid ") + key);
        }
    };
    if (!base::getString(j, "ip")) {
        throw std::runtime_error("IP quality: ip is not a text");
    }
    word("source", kSources);
    word("type", kTypes);
    return j;
}

}  // namespace velquin::db
