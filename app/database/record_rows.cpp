/*
 * Converts between the app's typed records and the raw rows that hold column values. Reading goes
 * from a raw row to the record; writing goes through the raw row first, and the toCompanion
 * overloads chain that step with the row's own toCompanion, so each column mapping exists once.
 * The two directions must stay mirror images: a field added to one needs the same line in the
 * other, or it is lost on the next write. The functions share no mutable state and can be called
 * in any order.
 */
#include "app/database/record_rows.h"

#include <stdexcept>
#include <utility>

#include "app/common/util/converter.h"
#include "app/enum/enum_traits.h"

namespace velquin::db {
namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

DateTime fromSeconds(EpochSeconds seconds) {
    return DateTime{seconds * kMicrosPerSecond, false};
}

// Drops the part below a second, so a record written and read back can differ from the original by
// less than one second.
EpochSeconds toSeconds(const DateTime& time) {
    // Plain division would round toward zero. For -1,500,000 micros the second branch computes
    // -((1,500,000 + 999,999) / 1,000,000) = -2, while plain division would give -1; exactly
    // -1,000,000 still gives -1.
    int64_t micros = time.microsSinceEpoch;
    // Whole seconds toward the past, so that times before 1970 do not move forward.
    return micros >= 0 ? micros / kMicrosPerSecond
                       : -((-micros + kMicrosPerSecond - 1) / kMicrosPerSecond);
}

// Inside this namespace the unqualified StringMap is the row form, a sequence of pairs, while
// velquin::StringMap is the record form filled through set; the qualifier decides which one is
// meant.
velquin::StringMap toRecordMap(const StringMap& pairs) {
    velquin::StringMap out;
    for (const auto& [key, value] : pairs)
        out.set(key, value);
    return out;
}

StringMap toRowMap(const velquin::StringMap& map) {
    StringMap out;
    for (const auto& [key, value] : map)
        out.emplace_back(key, value);
    return out;
}

// The keys of a group's JSON form that have columns of their own.
const char* const kGroupColumnKeys[] = {"profileId", "id",  "name", "type",
                                        "proxies",   "use", "order"};

// Used when writing to keep column values out of the definition text. A group field that gets its
// own column must be added to the key list, and also be set in toProxyGroup, or it would be stored
// twice or not read from its column.
bool isGroupColumnKey(const std::string& key) {
    for (const char* k : kGroupColumnKeys)
        if (key == k)
            return true;
    return false;
}

// Keeps a missing list (JSON null) distinct from an empty one (an empty array).
Json optionalList(const std::optional<StringList>& list) {
    return list ? Json(*list) : Json(nullptr);
}

}  // namespace

Script toScript(const RawScript& row) {
    Script s;
    s.id = row.id;
    s.label = row.label;
    s.lastUpdateTime = fromSeconds(row.lastUpdateTime);
    s.url = row.url;
    s.order = row.order;
    return s;
}

RawScript toRawScript(const Script& script) {
    RawScript r;
    r.id = script.id;
    r.label = script.label;
    r.lastUpdateTime = toSeconds(script.lastUpdateTime);
    r.url = script.url;
    r.order = script.order;
    return r;
}

Companion toCompanion(const Script& script) {
    return toRawScript(script).toCompanion();
}

IconSet toIconSet(const RawIconSet& row) {
    IconSet s;
    s.id = row.id;
    s.name = row.name;
    s.url = row.url;
    for (const auto& icon : row.icons)
        s.icons.push_back(IconSetIcon{icon.name, icon.url});
    // A set without an update time keeps none; converting a missing value to 0 would turn it into
    // a time in 1970.
    if (row.lastUpdateTime)
        s.lastUpdateTime = fromSeconds(*row.lastUpdateTime);
    s.order = row.order;
    return s;
}

RawIconSet toRawIconSet(const IconSet& set) {
    RawIconSet r;
    r.id = set.id;
    r.name = set.name;
    r.url = set.url;
    for (const auto& icon : set.icons)
        r.icons.push_back(IconEntry{icon.name, icon.url});
    if (set.lastUpdateTime)
        r.lastUpdateTime = toSeconds(*set.lastUpdateTime);
    r.order = set.order;
    return r;
}

Companion toCompanion(const IconSet& set) {
    return toRawIconSet(set).toCompanion();
}

Rule toRule(const RawRule& row) {
    // An unknown action has no fallback here, unlike the provider behaviour and format below,
    // because the action decides how the other columns are read.
    auto action = enumFromNameOpt<RuleAction>(row.ruleAction);
    if (!action)
        throw RowDecodeError("rule_action: no member named \"" + row.ruleAction + "\"");
    Rule r;
    r.id = row.id;
    r.profileId = row.profileId;
    r.ruleAction = *action;
    r.content = row.content;
    r.ruleTarget = row.ruleTarget;
    r.ruleProvider = row.ruleProvider;
    r.subRule = row.subRule;
    r.noResolve = row.noResolve;
    r.src = row.src;
    r.order = row.order;
    // The exchange moves the text and clears its source in one step, so kept text never shows up
    // as a real target or sub-rule. For a rule that is not a SUB_RULE, sub_rule = "a,b" gives
    // unparsedLine = "a,b" and an empty subRule; with NULL there, unparsedLine is empty too.
    if (r.ruleAction == RuleAction::SUB_RULE) {
        r.unparsedLine = std::exchange(r.ruleTarget, std::nullopt);
    } else {
        r.unparsedLine = std::exchange(r.subRule, std::nullopt);
    }
    return r;
}

RawRule toRawRule(const Rule& rule) {
    RawRule r;
    r.id = rule.id;
    r.profileId = rule.profileId;
    r.ruleAction = std::string(enumName(rule.ruleAction));
    r.content = rule.content;
    r.ruleProvider = rule.ruleProvider;
    r.noResolve = rule.noResolve;
    r.src = rule.src;
    r.order = rule.order;
    // The reverse of the exchange in toRule. The column the type does not use always takes
    // unparsedLine, so a subRule set on a rule of another type, or a ruleTarget set on a SUB_RULE,
    // is not stored.
    if (rule.ruleAction == RuleAction::SUB_RULE) {
        r.subRule = rule.subRule;
        r.ruleTarget = rule.unparsedLine;
    } else {
        r.ruleTarget = rule.ruleTarget;
        r.subRule = rule.unparsedLine;
    }
    return r;
}

Companion toCompanion(const Rule& rule) {
    return toRawRule(rule).toCompanion();
}

ProxyGroup toProxyGroup(const RawProxyGroup& row) {
    // The first stage only secures a JSON object: text that does not parse, or parses to an array
    // or a number, raises inside the lambda and is replaced by the empty object.
    Json options = decodeOrRestoreDefault(
        "proxy group options",
        [&] {
            Json parsed = base::parseJson(row.definition);
            if (!parsed.is_object())
                throwTypeError("", "Map", parsed);
            return parsed;
        },
        [] { return Json::object(); });
    return decodeSalvaging("proxy group options", options, [&](const Json& definition) {
        // Works on a copy and sets the column values after the options, so the columns win over a
        // key of the same name left in the definition, and each decoding attempt gets them again.
        Json o = definition;
        o["profileId"] = row.profileId;
        o["id"] = row.id;
        o["name"] = row.name;
        o["type"] = row.type;
        o["proxies"] = optionalList(row.proxies);
        o["use"] = optionalList(row.use);
        o["order"] = row.order ? Json(*row.order) : Json(nullptr);
        return ProxyGroup::fromJson(o);
    });
}

RawProxyGroup toRawProxyGroup(const ProxyGroup& group, std::optional<std::string> orderKey) {
    // Checked before anything is built, because the row's profileId is not optional and the
    // dereference below needs a value.
    if (!group.profileId)
        throw std::invalid_argument("A stored proxy group needs a profile id: " + group.name);
    RawProxyGroup r;
    r.id = group.id;
    r.profileId = *group.profileId;
    r.name = group.name;
    // The word form is what toProxyGroup hands back to ProxyGroup::fromJson as "type", so it has
    // to be the spelling that function reads.
    r.type = std::string(enumWord(group.type));
    r.proxies = group.proxies;
    r.use = group.use;
    Json definition = Json::object();
    // Held in a named variable because items() only refers to the object; called on the temporary
    // in the loop header, it could outlive the JSON it walks.
    const Json full = group.toJson();
    // Null options are left out along with the column keys: {"name": "A", "interval": 300, "url":
    // null} is stored as {"interval":300}.
    for (const auto& [key, value] : full.items())
        if (!isGroupColumnKey(key) && !value.is_null())
            definition[key] = value;
    r.definition = base::dumpCompact(definition);
    r.order = orderKey ? orderKey : group.order;
    return r;
}

Companion toCompanion(const ProxyGroup& group, std::optional<std::string> orderKey) {
    return toRawProxyGroup(group, std::move(orderKey)).toCompanion();
}

CustomProxy toCustomProxy(const RawCustomProxy& row) {
    CustomProxy p;
    p.id = row.id;
    p.definition = row.definition;
    p.order = row.order;
    // NULL and an empty set both give an empty emptyOptions. The way back always writes a set, so
    // a row that held NULL holds an empty set after a rewrite.
    if (row.emptyOptions)
        for (const auto& name : *row.emptyOptions)
            if (auto field = enumFromNameOpt<ProxyField>(name))
                p.emptyOptions.insert(*field);
    return p;
}

RawCustomProxy toRawCustomProxy(const CustomProxy& proxy) {
    RawCustomProxy r;
    r.id = proxy.id;
    r.definition = proxy.definition;
    r.order = proxy.order;
    // Stored by enumName, the same names that enumFromNameOpt looks up on reading; renaming a
    // ProxyField member would make its stored entries drop out.
    StringSet names;
    for (ProxyField field : proxy.emptyOptions)
        names.emplace_back(enumName(field));
    r.emptyOptions = std::move(names);
    return r;
}

Companion toCompanion(const CustomProxy& proxy) {
    return toRawCustomProxy(proxy).toCompanion();
}

ProxyDialer toProxyDialer(const RawProxyDialer& row) {
    // Filled by position, so the values must follow the member order; the two ids could be swapped
    // without a type error.
    return ProxyDialer{row.profileId, row.proxyId, row.target};
}

RawProxyDialer toRawProxyDialer(const ProxyDialer& dialer) {
    return RawProxyDialer{dialer.profileId, dialer.proxyId, dialer.target};
}

Companion toCompanion(const ProxyDialer& dialer) {
    return toRawProxyDialer(dialer).toCompanion();
}

MitmModule toMitmModule(const RawMitmModule& row) {
    MitmModule m;
    m.id = row.id;
    m.name = row.name;
    m.description = row.description;
    m.url = row.url;
    m.enabled = row.enabled;
    m.order = row.order;
    // Both maps need conversion because the row and record use different map types; the remaining
    // fields apart from the time are copied as they are.
    m.arguments = toRecordMap(row.arguments);
    m.resources = toRecordMap(row.resources);
    m.system = row.system;
    m.scripts = row.scripts;
    m.lastUpdateTime = fromSeconds(row.lastUpdateTime);
    return m;
}

RawMitmModule toRawMitmModule(const MitmModule& module) {
    RawMitmModule r;
    r.id = module.id;
    r.name = module.name;
    r.description = module.description;
    r.url = module.url;
    r.enabled = module.enabled;
    r.order = module.order;
    r.arguments = toRowMap(module.arguments);
    r.resources = toRowMap(module.resources);
    r.system = module.system;
    r.scripts = module.scripts;
    r.lastUpdateTime = toSeconds(module.lastUpdateTime);
    return r;
}

Companion toCompanion(const MitmModule& module) {
    return toRawMitmModule(module).toCompanion();
}

ClashProvider toClashProvider(const RawClashProvider& row) {
    ClashProvider p;
    p.id = row.id;
    p.label = row.label;
    p.url = row.url;
    // Besides NULL, a word that names no member also falls back to the default.
    // RawClashProvider::read already rejects such words, so this matters for rows built in other
    // ways.
    p.behavior = row.behavior ? enumFromNameOpt<RuleProviderBehavior>(*row.behavior)
                                    .value_or(RuleProviderBehavior::classical)
                              : RuleProviderBehavior::classical;
    p.format =
        row.format
            ? enumFromNameOpt<RuleProviderFormat>(*row.format).value_or(RuleProviderFormat::yaml)
            : RuleProviderFormat::yaml;
    p.order = row.order;
    return p;
}

RawClashProvider toRawClashProvider(const ClashProvider& provider) {
    RawClashProvider r;
    r.id = provider.id;
    // The record has no kind field, so the value is fixed here instead of being carried over from
    // the row it was read from.
    r.kind = "rule";
    r.label = provider.label;
    r.url = provider.url;
    r.behavior = std::string(enumName(provider.behavior));
    r.format = std::string(enumName(provider.format));
    r.order = provider.order;
    return r;
}

}  // namespace velquin::db
