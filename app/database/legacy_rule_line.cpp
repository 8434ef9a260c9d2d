#include "app/database/legacy_rule_line.h"

#include "app/database/record_rows.h"
#include "app/models/profile_records.h"

namespace velquin::db {

LegacyRuleColumns parseLegacyRuleLine(const std::string& line, int64_t id) {
    // Stored as the app stores a rule, so that a line the app cannot split keeps its text.
    const RawRule r = toRawRule(Rule::parse(line, id));
    return {r.ruleAction, r.content, r.ruleTarget, r.ruleProvider, r.subRule, r.noResolve, r.src};
}

}  // namespace velquin::db
