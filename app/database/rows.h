#pragma once
// Row records of the twelve tables: every column, typed, read from a result row and turned
// back into a full insert value. Date-times are whole seconds since 1970 (UTC).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/database/converters.h"
#include "app/database/schema.h"
#include "app/database/sql/connection.h"
#include "app/database/sql/table.h"
#include "platform/data_protection.h"

namespace velquin::db {

using EpochSeconds = int64_t;

struct RawScript {
    int64_t id = 0;
    std::string label;
    EpochSeconds lastUpdateTime = 0;
    std::optional<std::string> url;
    std::optional<int64_t> order;
    bool operator==(const RawScript&) const = default;
    static RawScript read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;
};

struct RawProfile {
    int64_t id = 0;
    std::string type;  // "file", "url", "custom"
    std::string label;
    std::optional<std::string> currentGroupName;
    std::string url;
    std::optional<std::string> ageSecretKey;  // the key itself; stored protected
    std::optional<EpochSeconds> lastUpdateDate;
    std::string extendType;  // "standard", "script"
    std::optional<int64_t> scriptId;
    std::optional<std::string> matchTarget;
    int64_t autoUpdateDurationMillis = 0;
    std::optional<SubscriptionFigures> subscriptionInfo;
    bool autoUpdate = false;
    StringMap selectedMap;
    StringSet unfoldSet;
    std::optional<int64_t> order;
    std::optional<std::string> overrides;  // JSON text, NULL for the default overrides
    bool operator==(const RawProfile&) const = default;
    static RawProfile read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;  // the age key masked
};

struct RawRule {
    int64_t id = 0;
    std::optional<int64_t> profileId;
    std::string ruleAction;  // enumeration member name, "DOMAIN_SUFFIX"
    std::optional<std::string> content;
    std::optional<std::string> ruleTarget;
    std::optional<std::string> ruleProvider;
    std::optional<std::string> subRule;
    bool noResolve = false;
    bool src = false;
    std::optional<std::string> order;
    bool operator==(const RawRule&) const = default;
    static RawRule read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;
};

struct RawDisabledRule {
    int64_t profileId = 0;
    int64_t ruleId = 0;
    bool operator==(const RawDisabledRule&) const = default;
    static RawDisabledRule read(const Row& row);
    Companion toCompanion() const;
};

struct RawProxyGroup {
    int64_t id = 0;
    int64_t profileId = 0;
    std::string name;
    std::string type;
    std::optional<StringList> proxies;
    std::optional<StringList> use;
    std::string definition = "{}";
    std::optional<std::string> order;
    bool operator==(const RawProxyGroup&) const = default;
    static RawProxyGroup read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;
};

struct IconRecord {
    std::string url;
    int64_t lastAccessed = 0;
    bool operator==(const IconRecord&) const = default;
    static IconRecord read(const Row& row);
};

struct RawIconSet {
    int64_t id = 0;
    std::string name;
    std::string url;
    std::vector<IconEntry> icons;
    std::optional<EpochSeconds> lastUpdateTime;
    std::optional<int64_t> order;
    bool operator==(const RawIconSet&) const = default;
    static RawIconSet read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;
};

struct RawClashProvider {
    int64_t id = 0;
    std::string kind;  // "proxy", "rule"
    std::string label;
    std::string url;
    std::optional<std::string> behavior;
    std::optional<std::string> format;
    std::optional<int64_t> order;
    bool operator==(const RawClashProvider&) const = default;
    static RawClashProvider read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;
};

struct RawCustomProxy {
    int64_t id = 0;
    base::Json definition = base::Json::object();
    std::optional<std::string> order;
    std::optional<StringSet> emptyOptions;
    bool operator==(const RawCustomProxy&) const = default;
    static RawCustomProxy read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;
};

struct RawProxyDialer {
    int64_t profileId = 0;
    int64_t proxyId = 0;
    std::string target;
    bool operator==(const RawProxyDialer&) const = default;
    static RawProxyDialer read(const Row& row);
    Companion toCompanion() const;
};

struct IpQualityRecord {
    std::string ip;
    base::Json quality;
    EpochSeconds checkedAt = 0;
    bool operator==(const IpQualityRecord&) const = default;
    static IpQualityRecord read(const Row& row);
};

struct RawMitmModule {
    int64_t id = 0;
    std::string name;
    std::string description;
    std::optional<std::string> url;
    bool enabled = true;
    std::optional<int64_t> order;
    StringMap arguments;
    StringMap resources;
    std::optional<std::string> system;
    int64_t scripts = 0;
    EpochSeconds lastUpdateTime = 0;
    bool operator==(const RawMitmModule&) const = default;
    static RawMitmModule read(const Row& row);
    Companion toCompanion() const;
    std::string toString() const;
};

// Checks an enumeration column against its member names; raises RowDecodeError otherwise.
const std::string& checkMember(const std::string& value, const std::vector<std::string>& members,
                               const char* column);

// The protection of profiles' age keys at rest: the user's data protection, installed once by
// start-up. Without one, a key is refused rather than stored in the clear.
void setDataProtection(std::shared_ptr<platform::DataProtection> protection);
std::shared_ptr<platform::DataProtection> dataProtection();

// "dp1:" + base64 of the protected bytes; anything else is a key an older version stored
// in the clear.
std::string protectAgeKey(const std::string& key);
std::optional<std::string> readAgeKey(const std::optional<std::string>& stored);

}  // namespace velquin::db
