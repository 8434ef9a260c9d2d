#pragma once
// Names of rule sets and proxy providers that rules and profile overrides refer to, and
// their renaming when a provider or a profile changes its label. Names compare exactly.

#include <map>
#include <string>
#include <vector>

#include "app/models/clash_config.h"
#include "app/models/profile_records.h"

namespace velquin {

using RenameMap = std::map<std::string, std::string>;

namespace RuleReferences {
// In order of appearance, duplicates kept.
std::vector<std::string> ruleSets(const Rule& rule);
Rule renamedRuleSets(const Rule& rule, const RenameMap& renames);
}  // namespace RuleReferences

namespace ProfileOverridesReferences {
// The rule sets named by the overrides' selected parts only.
OrderedSet<std::string> ruleSets(const ProfileOverrides& overrides);
// Renames in every part, selected or not.
ProfileOverrides renamedRuleSets(const ProfileOverrides& overrides, const RenameMap& renames);
ProfileOverrides renamedProxyProviders(const ProfileOverrides& overrides, const RenameMap& renames);
}  // namespace ProfileOverridesReferences

namespace detail {
// The names of a "rule-set:" list; a policy key without a comma is one name, colons included.
std::vector<std::string> ruleSetsIn(const std::string& text, bool policyKey = false);
std::string renamedRuleSetsIn(const std::string& text, const RenameMap& renames,
                              bool policyKey = false);
}  // namespace detail

}  // namespace velquin
