#pragma once
// Column converters: structured values stored as compact JSON text. The fallback converters
// read a damaged text as their default with a warning; the others raise, which makes the
// row unreadable.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/subscription_info.h"
#include "base/json.h"

namespace velquin::db {

using StringMap = std::vector<std::pair<std::string, std::string>>;  // in insertion order
using StringList = std::vector<std::string>;
using StringSet = std::vector<std::string>;  // unique, in insertion order

using SubscriptionFigures = SubscriptionInfo;

struct StringMapConverter {
    static std::string toSql(const StringMap& value);
    static StringMap fromSql(const std::string& text);
};
struct StringListConverter {
    static std::string toSql(const StringList& value);
    static StringList fromSql(const std::string& text);
};
struct StringSetConverter {
    static std::string toSql(const StringSet& value);
    static StringSet fromSql(const std::string& text);
};
struct JsonMapConverter {
    static std::string toSql(const base::Json& object);
    static base::Json fromSql(const std::string& text);  // raises unless a JSON object
};
struct SubscriptionInfoConverter {
    static std::optional<std::string> toSql(const std::optional<SubscriptionFigures>& value);
    static std::optional<SubscriptionFigures> fromSql(const std::optional<std::string>& text);
    // The reader of the record's JSON form (absent or null members read as 0).
    static SubscriptionFigures fromJson(const base::Json& object);
};

// A list of {"name", "url"} icons.
struct IconEntry {
    std::string name;
    std::string url;
    bool operator==(const IconEntry&) const = default;
};
struct IconSetIconsConverter {
    static std::string toSql(const std::vector<IconEntry>& icons);
    static std::vector<IconEntry> fromSql(const std::string& text);
};

// The IP-quality JSON object, validated as its record's reader does.
struct IpQualityConverter {
    static std::string toSql(const base::Json& quality);
    static base::Json fromSql(const std::string& text);
};

}  // namespace velquin::db
