#pragma once
// Splits a rule line of a version-1 database into the columns of the rules table (through
// Rule::parse).

#include <cstdint>
#include <optional>
#include <string>

namespace velquin::db {

struct LegacyRuleColumns {
    std::string ruleAction;  // enumeration member name, e.g. "DOMAIN_SUFFIX"
    std::optional<std::string> content;
    std::optional<std::string> ruleTarget;
    std::optional<std::string> ruleProvider;
    std::optional<std::string> subRule;
    bool noResolve = false;
    bool src = false;
};

LegacyRuleColumns parseLegacyRuleLine(const std::string& line, int64_t id);

}  // namespace velquin::db
