/*
 * Maps table rows to raw records and back: each read pulls typed columns out of a Row, and each
 * toCompanion lists the column values for a write to that record's table. List, map and JSON
 * columns pass through the converters, and columns with a fixed set of words are checked where
 * read calls checkMember, which raises RowDecodeError. A profile's age key takes a detour: it is
 * protected on write and unprotected on read through a process-wide DataProtection, which must be
 * installed with setDataProtection before a profile with a key can be written. The toString
 * methods give a readable form for records and mask that key.
 */
#include "app/database/rows.h"

#include <openssl/evp.h>

#include <algorithm>
#include <mutex>

#include "app/database/db_log.h"

namespace velquin::db {
namespace {

using base::Json;

// Marks a stored key as protected, and readAgeKey tells the two stored forms apart by it alone.
// Changing it would make existing protected values be taken for clear text.
constexpr const char* kProtectedPrefix = "dp1:";

// The overloads are chosen by the static type of the value. A string literal would pick the bool
// overload, since pointer to bool is a built-in conversion and beats the one to std::string; pass
// a std::string.
std::string field(const char* name, const std::string& v) {
    return std::string(name) + ": " + v;
}
std::string field(const char* name, int64_t v) {
    return std::string(name) + ": " + std::to_string(v);
}
std::string field(const char* name, bool v) {
    return std::string(name) + ": " + (v ? "true" : "false");
}
// Must stay below the plain overloads: the inner call finds them by ordinary lookup at this point,
// as argument types such as int64_t or std::string do not bring in this namespace.
template <class T>
std::string field(const char* name, const std::optional<T>& v) {
    if (!v) {
        return std::string(name) + ": null";
    }
    return field(name, *v);
}
// Builds the common shape of the toString results, for example join("RawScript", {"id: 7", "label:
// a"}) gives "RawScript(id: 7, label: a)"; no parts give "RawScript()".
std::string join(const std::string& type, const std::vector<std::string>& parts) {
    std::string s = type + "(";
    for (size_t i = 0; i < parts.size(); ++i) {
        s += (i == 0 ? "" : ", ") + parts[i];
    }
    return s + ")";
}

std::string base64(const std::string& bytes) {
    // Four characters per started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
    // EVP_EncodeBlock also writes a terminating zero, which lands on the string's own terminator
    // and so needs no extra room.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Gives none for text that is not valid base64, so the caller can treat damage like a key that
// cannot be unprotected.
std::optional<std::string> unbase64(const std::string& text) {
    // Padded base64 comes in groups of four, so any other length is damaged or cut off.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out(3 * text.size() / 4, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts padding as decoded zero bytes, so n is always a multiple of 3. For
    // "QQ==" it returns 3; the two '=' take off 2, leaving the single byte "A". Without this the
    // protected bytes would end in extra zeros.
    size_t len = static_cast<size_t>(n);
    if (!text.empty() && text.back() == '=') {
        --len;
        if (text.size() > 1 && text[text.size() - 2] == '=') {
            --len;
        }
    }
    out.resize(len);
    return out;
}

// The mutex and the slot are function-local statics, created on first use, so they work even when
// called during static initialisation of another source file. The slot is only touched with this
// mutex held.
std::mutex& protectorMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<platform::DataProtection>& protectorSlot() {
    static std::shared_ptr<platform::DataProtection> p;
    return p;
}

}  // namespace

// The match is exact, including case. The result refers to the value passed in, so when that is a
// temporary it has to be copied within the same expression, as the assignments in the read methods
// do; keeping the reference would leave it dangling.
const std::string& checkMember(const std::string& value, const std::vector<std::string>& members,
                               const char* column) {
    if (std::find(members.begin(), members.end(), value) == members.end()) {
        throw RowDecodeError(std::string(column) + ": no member named \"" + value + "\"");
    }
    return value;
}

// Replaces the process-wide instance; a null pointer removes it, after which storing a key raises
// and stored protected keys read as none.
void setDataProtection(std::shared_ptr<platform::DataProtection> protection) {
    std::lock_guard lock(protectorMutex());
    protectorSlot() = std::move(protection);
}

// Returns a shared pointer copied under the lock, so a caller can go on using the instance after
// the lock is released, even if another thread installs a different one meanwhile.
std::shared_ptr<platform::DataProtection> dataProtection() {
    std::lock_guard lock(protectorMutex());
    return protectorSlot();
}

std::string protectAgeKey(const std::string& key) {
    auto p = dataProtection();
    if (!p) {
        // Fails the write instead of storing the key in the clear. Since RawProfile::toCompanion
        // calls this while it collects the columns, the error comes before there is a companion to
        // write.
        throw SqlError(0, "no data protection available to store a profile's age key");
    }
    // The protected result is arbitrary bytes, and base64 makes it fit a text column.
    return kProtectedPrefix + base64(p->protect(key));
}

// Never raises for a damaged or foreign key: the result is none, so one bad key does not stop the
// profile row, or the list it belongs to, from being read.
std::optional<std::string> readAgeKey(const std::optional<std::string>& stored) {
    if (!stored) {
        return std::nullopt;
    }
    if (!stored->starts_with(kProtectedPrefix)) {
        return stored;  // written in the clear by an older version; protected on next write
    }
    // Only the text after the prefix is base64; with the four prefix characters left on, the
    // decoded bytes would be wrong.
    auto bytes = unbase64(stored->substr(std::char_traits<char>::length(kProtectedPrefix)));
    auto p = dataProtection();
    std::optional<std::string> key;
    if (bytes && p) {
        try {
            // Only DataProtectionError counts as an unreadable key; other exceptions pass through
            // to the reader of the row.
            key = p->unprotect(*bytes);
        } catch (const platform::DataProtectionError&) {
            key.reset();
        }
    }
    if (!key) {
        // A copy from another user or machine: the profile keeps working without its key.
        logWarning("Discarded an age secret key that cannot be unprotected");
        return std::nullopt;
    }
    return key;
}

// ---- scripts ----

RawScript RawScript::read(const Row& r) {
    // The braces fill the record by position, not by name, so the values must stay in the order of
    // its members; the same holds for the other braced read methods below.
    return {r.int64("id"), r.text("label"), r.int64("last_update_time"), r.optText("url"),
            r.optInt64("order")};
}

Companion RawScript::toCompanion() const {
    Companion c(&schema::scripts());
    // Column names here must match those in read and in the schema table. They are plain strings,
    // so a typing error is not found by the compiler.
    c.set("id", id).set("label", label).set("last_update_time", lastUpdateTime);
    c.set("url", sqlOpt(url)).set("order", sqlOpt(order));
    return c;
}

std::string RawScript::toString() const {
    return join("RawScript",
                {field("id", id), field("label", label), field("lastUpdateTime", lastUpdateTime),
                 field("url", url), field("order", order)});
}

// ---- profiles ----

RawProfile RawProfile::read(const Row& r) {
    // Static, so the word lists are built once and not for every row; the initialisation is
    // thread-safe. A new profile type has to be added here before rows that use it can be read.
    static const std::vector<std::string> kTypes{"file", "url", "custom"};
    static const std::vector<std::string> kExtend{"standard", "script"};
    RawProfile p;
    p.id = r.int64("id");
    p.type = checkMember(r.text("type"), kTypes, "type");
    p.label = r.text("label");
    p.currentGroupName = r.optText("current_group_name");
    p.url = r.text("url");
    // The record holds the key in the clear; protection applies only to the stored column, so the
    // record must not be logged other than through toString.
    p.ageSecretKey = readAgeKey(r.optText("age_secret_key"));
    p.lastUpdateDate = r.optInt64("last_update_date");
    p.extendType = checkMember(r.text("extend_type"), kExtend, "extend_type");
    p.scriptId = r.optInt64("script_id");
    p.matchTarget = r.optText("match_target");
    p.autoUpdateDurationMillis = r.int64("auto_update_duration_millis");
    p.subscriptionInfo = SubscriptionInfoConverter::fromSql(r.optText("subscription_info"));
    p.autoUpdate = r.boolean("auto_update");
    p.selectedMap = StringMapConverter::fromSql(r.text("selected_map"));
    p.unfoldSet = StringSetConverter::fromSql(r.text("unfold_set"));
    p.order = r.optInt64("order");
    // Kept as text and not parsed here, so damaged overrides do not stop the row from loading;
    // RawProfileTraits parses them when a provider is renamed.
    p.overrides = r.optText("overrides");
    return p;
}

// Builds the values for all columns of the row. It can raise SqlError when the profile has a key
// and no data protection is installed.
Companion RawProfile::toCompanion() const {
    Companion c(&schema::profiles());
    c.set("id", id).set("type", type).set("label", label);
    c.set("current_group_name", sqlOpt(currentGroupName)).set("url", url);
    // An empty key counts as no key and is stored as an empty SqlValue, so the protection is not
    // needed for profiles without one.
    c.set("age_secret_key", ageSecretKey && !ageSecretKey->empty()
                                ? SqlValue{protectAgeKey(*ageSecretKey)}
                                : SqlValue{});
    c.set("last_update_date", sqlOpt(lastUpdateDate)).set("extend_type", extendType);
    c.set("script_id", sqlOpt(scriptId)).set("match_target", sqlOpt(matchTarget));
    c.set("auto_update_duration_millis", autoUpdateDurationMillis);
    c.set("subscription_info", sqlOpt(SubscriptionInfoConverter::toSql(subscriptionInfo)));
    // Booleans are written as the integers 1 and 0, and the braces give the value the exact type
    // int64_t.
    c.set("auto_update", int64_t{autoUpdate ? 1 : 0});
    c.set("selected_map", StringMapConverter::toSql(selectedMap));
    c.set("unfold_set", StringSetConverter::toSql(unfoldSet));
    c.set("order", sqlOpt(order)).set("overrides", sqlOpt(overrides));
    return c;
}

// The key appears only as "***", or as "null" when it is absent or empty, matching what
// toCompanion would store. It must not go through field, which would print it.
std::string RawProfile::toString() const {
    return join(
        "RawProfile",
        {field("id", id), field("type", type), field("label", label),
         field("currentGroupName", currentGroupName), field("url", url),
         std::string("ageSecretKey: ") + (ageSecretKey && !ageSecretKey->empty() ? "***" : "null"),
         field("lastUpdateDate", lastUpdateDate), field("extendType", extendType),
         field("scriptId", scriptId), field("matchTarget", matchTarget),
         field("autoUpdateDurationMillis", autoUpdateDurationMillis),
         std::string("subscriptionInfo: ") +
             SubscriptionInfoConverter::toSql(subscriptionInfo).value_or("null"),
         field("autoUpdate", autoUpdate),
         field("selectedMap", StringMapConverter::toSql(selectedMap)),
         field("unfoldSet", StringSetConverter::toSql(unfoldSet)), field("order", order),
         field("overrides", overrides)});
}

// ---- rules ----

RawRule RawRule::read(const Row& r) {
    // rule_action is taken as it is; an unknown action is only found when toRule converts the row.
    // The order is text here, unlike the integer order of scripts and profiles.
    return {r.int64("id"),         r.optInt64("profile_id"), r.text("rule_action"),
            r.optText("content"),  r.optText("rule_target"), r.optText("rule_provider"),
            r.optText("sub_rule"), r.boolean("no_resolve"),  r.boolean("src"),
            r.optText("order")};
}

Companion RawRule::toCompanion() const {
    Companion c(&schema::rules());
    // An empty profileId is stored as it is, so a rule does not have to belong to a profile.
    c.set("id", id).set("profile_id", sqlOpt(profileId)).set("rule_action", ruleAction);
    c.set("content", sqlOpt(content)).set("rule_target", sqlOpt(ruleTarget));
    c.set("rule_provider", sqlOpt(ruleProvider)).set("sub_rule", sqlOpt(subRule));
    c.set("no_resolve", int64_t{noResolve ? 1 : 0}).set("src", int64_t{src ? 1 : 0});
    c.set("order", sqlOpt(order));
    return c;
}

std::string RawRule::toString() const {
    return join("RawRule",
                {field("id", id), field("profileId", profileId), field("ruleAction", ruleAction),
                 field("content", content), field("ruleTarget", ruleTarget),
                 field("ruleProvider", ruleProvider), field("subRule", subRule),
                 field("noResolve", noResolve), field("src", src), field("order", order)});
}

RawDisabledRule RawDisabledRule::read(const Row& r) {
    // The record is just a pair of ids of the same type, so swapping them would compile and mark
    // the wrong rule.
    return {r.int64("profile_id"), r.int64("rule_id")};
}

Companion RawDisabledRule::toCompanion() const {
    Companion c(&schema::disabledRules());
    c.set("profile_id", profileId).set("rule_id", ruleId);
    return c;
}

// ---- proxy groups ----

RawProxyGroup RawProxyGroup::read(const Row& r) {
    RawProxyGroup g;
    g.id = r.int64("id");
    g.profileId = r.int64("profile_id");
    g.name = r.text("name");
    g.type = r.text("type");
    // The converter runs only for a column that is not NULL, so a group without a list stays
    // different from one with an empty list.
    if (auto p = r.optText("proxies")) {
        g.proxies = StringListConverter::fromSql(*p);
    }
    if (auto u = r.optText("use")) {
        g.use = StringListConverter::fromSql(*u);
    }
    // Left as unparsed text; toProxyGroup does the tolerant decoding, so a damaged definition does
    // not fail the read of the row.
    g.definition = r.text("definition");
    g.order = r.optText("order");
    return g;
}

Companion RawProxyGroup::toCompanion() const {
    Companion c(&schema::proxyGroups());
    c.set("id", id).set("profile_id", profileId).set("name", name).set("type", type);
    // Mirrors read: a missing list writes an empty SqlValue and not the text of an empty list,
    // which would read back as a present list.
    c.set("proxies", proxies ? SqlValue{StringListConverter::toSql(*proxies)} : SqlValue{});
    c.set("use", use ? SqlValue{StringListConverter::toSql(*use)} : SqlValue{});
    c.set("definition", definition).set("order", sqlOpt(order));
    return c;
}

std::string RawProxyGroup::toString() const {
    // Prints lists in their stored form, so the output can be compared directly with the column.
    auto list = [](const std::optional<StringList>& l) {
        return l ? StringListConverter::toSql(*l) : std::string("null");
    };
    return join("RawProxyGroup",
                {field("id", id), field("profileId", profileId), field("name", name),
                 field("type", type), "proxies: " + list(proxies), "use: " + list(use),
                 field("definition", definition), field("order", order)});
}

// ---- icons ----

IconRecord IconRecord::read(const Row& r) {
    return {r.text("url"), r.int64("last_accessed")};
}

RawIconSet RawIconSet::read(const Row& r) {
    return {r.int64("id"),
            r.text("name"),
            r.text("url"),
            IconSetIconsConverter::fromSql(r.text("icons")),
            r.optInt64("last_update_time"),
            r.optInt64("order")};
}

Companion RawIconSet::toCompanion() const {
    Companion c(&schema::iconSets());
    c.set("id", id).set("name", name).set("url", url);
    c.set("icons", IconSetIconsConverter::toSql(icons));
    c.set("last_update_time", sqlOpt(lastUpdateTime)).set("order", sqlOpt(order));
    return c;
}

std::string RawIconSet::toString() const {
    return join("RawIconSet", {field("id", id), field("name", name), field("url", url),
                               field("icons", IconSetIconsConverter::toSql(icons)),
                               field("lastUpdateTime", lastUpdateTime), field("order", order)});
}

// ---- providers ----

RawClashProvider RawClashProvider::read(const Row& r) {
    // Both kinds are accepted when reading, although toRawClashProvider writes only "rule". A word
    // missing from these lists makes the row unreadable, so a new behaviour or format must be
    // added here as well as to its enum.
    static const std::vector<std::string> kKinds{"proxy", "rule"};
    static const std::vector<std::string> kBehaviors{"domain", "ipcidr", "classical"};
    static const std::vector<std::string> kFormats{"yaml", "text", "mrs"};
    RawClashProvider p;
    p.id = r.int64("id");
    p.kind = checkMember(r.text("kind"), kKinds, "kind");
    p.label = r.text("label");
    p.url = r.text("url");
    p.behavior = r.optText("behavior");
    // NULL is allowed and stays none, and toClashProvider picks the default later; only a present
    // word is checked. The call is made for its exception, so its result is ignored.
    if (p.behavior) {
        checkMember(*p.behavior, kBehaviors, "behavior");
    }
    p.format = r.optText("format");
    if (p.format) {
        checkMember(*p.format, kFormats, "format");
    }
    p.order = r.optInt64("order");
    return p;
}

Companion RawClashProvider::toCompanion() const {
    Companion c(&schema::clashProviders());
    c.set("id", id).set("kind", kind).set("label", label).set("url", url);
    c.set("behavior", sqlOpt(behavior)).set("format", sqlOpt(format)).set("order", sqlOpt(order));
    return c;
}

std::string RawClashProvider::toString() const {
    return join("RawClashProvider",
                {field("id", id), field("kind", kind), field("label", label), field("url", url),
                 field("behavior", behavior), field("format", format), field("order", order)});
}

// ---- custom proxies and dialers ----

RawCustomProxy RawCustomProxy::read(const Row& r) {
    RawCustomProxy p;
    p.id = r.int64("id");
    // Unlike a proxy group's definition, this one is converted while the row is read, so the
    // record holds a JSON value instead of text.
    p.definition = JsonMapConverter::fromSql(r.text("definition"));
    p.order = r.optText("order");
    // NULL stays none in the raw record; the difference from an empty set is given up only in
    // toCustomProxy.
    if (auto e = r.optText("empty_options")) {
        p.emptyOptions = StringSetConverter::fromSql(*e);
    }
    return p;
}

Companion RawCustomProxy::toCompanion() const {
    Companion c(&schema::customProxies());
    c.set("id", id).set("definition", JsonMapConverter::toSql(definition));
    c.set("order", sqlOpt(order));
    c.set("empty_options",
          emptyOptions ? SqlValue{StringSetConverter::toSql(*emptyOptions)} : SqlValue{});
    return c;
}

std::string RawCustomProxy::toString() const {
    return join(
        "RawCustomProxy",
        {field("id", id), field("definition", base::dumpCompact(definition)), field("order", order),
         "emptyOptions: " + (emptyOptions ? StringSetConverter::toSql(*emptyOptions) : "null")});
}

RawProxyDialer RawProxyDialer::read(const Row& r) {
    // Two ids of the same type come first and are matched by position alone, so their order here
    // has to follow the members.
    return {r.int64("profile_id"), r.int64("proxy_id"), r.text("target")};
}

Companion RawProxyDialer::toCompanion() const {
    Companion c(&schema::proxyDialers());
    c.set("profile_id", profileId).set("proxy_id", proxyId).set("target", target);
    return c;
}

IpQualityRecord IpQualityRecord::read(const Row& r) {
    // Only the middle column goes through a converter; the ip and the check time are taken as
    // stored.
    return {r.text("ip"), IpQualityConverter::fromSql(r.text("quality")), r.int64("checked_at")};
}

// ---- MITM modules ----

RawMitmModule RawMitmModule::read(const Row& r) {
    RawMitmModule m;
    m.id = r.int64("id");
    m.name = r.text("name");
    m.description = r.text("description");
    m.url = r.optText("url");
    m.enabled = r.boolean("enabled");
    m.order = r.optInt64("order");
    // Both maps are stored as text in one column each and use the same converter as a profile's
    // selected_map, so a change to that text format affects all of them.
    m.arguments = StringMapConverter::fromSql(r.text("arguments"));
    m.resources = StringMapConverter::fromSql(r.text("resources"));
    m.system = r.optText("system");
    m.scripts = r.int64("scripts");
    m.lastUpdateTime = r.int64("last_update_time");
    return m;
}

Companion RawMitmModule::toCompanion() const {
    Companion c(&schema::mitmModules());
    c.set("id", id).set("name", name).set("description", description).set("url", sqlOpt(url));
    // The flag is stored as 1 or 0 and read back with boolean, as in the profile and rule rows.
    c.set("enabled", int64_t{enabled ? 1 : 0}).set("order", sqlOpt(order));
    c.set("arguments", StringMapConverter::toSql(arguments));
    c.set("resources", StringMapConverter::toSql(resources));
    c.set("system", sqlOpt(system)).set("scripts", scripts);
    c.set("last_update_time", lastUpdateTime);
    return c;
}

std::string RawMitmModule::toString() const {
    return join("RawMitmModule",
                {field("id", id), field("name", name), field("description", description),
                 field("url", url), field("enabled", enabled), field("order", order),
                 field("arguments", StringMapConverter::toSql(arguments)),
                 field("resources", StringMapConverter::toSql(resources)), field("system", system),
                 field("scripts", scripts), field("lastUpdateTime", lastUpdateTime)});
}

}  // namespace velquin::db
