#pragma once
// The rule sets (the core's rule providers) that a rule or a profile's overrides name.

#include <string>
#include <string_view>
#include <vector>

#include "app/models/clash_config.h"
#include "app/models/profile_records.h"

namespace velquin {

// The names of a "rule-set:a,b" list (prefix in any case; parts untrimmed, empty ones kept).
// A policy key without a "," after the prefix is one name, colons and all; otherwise the list
// ends at the first ":".
std::vector<std::string> ruleSetsIn(std::string_view text, bool policyKey = false);

// In order of appearance, duplicates kept: a RULE-SET rule's provider, or the RULE-SET
// conditions nested in an AND, OR, NOT or SUB-RULE rule.
std::vector<std::string> ruleSets(const Rule& rule);

// Each name once, in order of appearance, from the parts of the overrides that are selected:
// the DNS policy keys, the fake-IP filter (its entries as rules in rule mode) and the
// sniffer's lists.
std::vector<std::string> ruleSets(const ProfileOverrides& overrides);

}  // namespace velquin
