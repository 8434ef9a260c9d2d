#include "app/database/legacy_rule_line.h"

#include "app/models/profile_records.h"

namespace velquin::db {

LegacyRuleColumns parseLegacyRuleLine(const std::string& line, int64_t id) {
    const Rule r = Rule::parse(line, id);
    return {std::string(enumName(r.ruleAction)),
            r.content,
            r.ruleTarget,
            r.ruleProvider,
            r.subRule,
            r.noResolve,
            r.src};
}

}  // namespace velquin::db
