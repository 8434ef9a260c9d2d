#include "app/database/record_rows.h"

#include "app/models/enum_traits.h"

namespace velquin::db {

Rule toRule(const RawRule& row) {
    Rule r;
    r.id = row.id;
    r.profileId = row.profileId;
    r.ruleAction = enumFromNameOpt<RuleAction>(row.ruleAction).value_or(RuleAction::DOMAIN);
    r.content = row.content;
    r.ruleTarget = row.ruleTarget;
    r.ruleProvider = row.ruleProvider;
    r.subRule = row.subRule;
    r.noResolve = row.noResolve;
    r.src = row.src;
    r.order = row.order;
    return r;
}

RawRule toRawRule(const Rule& rule) {
    RawRule r;
    r.id = rule.id;
    r.profileId = rule.profileId;
    r.ruleAction = std::string(enumName(rule.ruleAction));
    r.content = rule.content;
    r.ruleTarget = rule.ruleTarget;
    r.ruleProvider = rule.ruleProvider;
    r.subRule = rule.subRule;
    r.noResolve = rule.noResolve;
    r.src = rule.src;
    r.order = rule.order;
    return r;
}

Script toScript(const RawScript& row) {
    return {row.id, row.label, DateTime{row.lastUpdateTime * 1000000, false}, row.url, row.order};
}

RawScript toRawScript(const Script& script) {
    const int64_t micros = script.lastUpdateTime.microsSinceEpoch;
    const int64_t seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    return {script.id, script.label, seconds, script.url, script.order};
}

ClashProvider toClashProvider(const RawClashProvider& row) {
    ClashProvider p;
    p.id = row.id;
    p.label = row.label;
    p.url = row.url;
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
    r.kind = "rule";
    r.label = provider.label;
    r.url = provider.url;
    r.behavior = std::string(enumName(provider.behavior));
    r.format = std::string(enumName(provider.format));
    r.order = provider.order;
    return r;
}

IconSet toIconSet(const RawIconSet& row) {
    IconSet set;
    set.id = row.id;
    set.name = row.name;
    set.url = row.url;
    for (const auto& icon : row.icons) {
        set.icons.push_back({icon.name, icon.url});
    }
    if (row.lastUpdateTime) {
        set.lastUpdateTime = DateTime{*row.lastUpdateTime * 1000000, false};
    }
    set.order = row.order;
    return set;
}

RawIconSet toRawIconSet(const IconSet& set) {
    RawIconSet row;
    row.id = set.id;
    row.name = set.name;
    row.url = set.url;
    for (const auto& icon : set.icons) {
        row.icons.push_back({icon.name, icon.url});
    }
    if (set.lastUpdateTime) {
        const int64_t micros = set.lastUpdateTime->microsSinceEpoch;
        row.lastUpdateTime = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    }
    row.order = set.order;
    return row;
}

}  // namespace velquin::db
