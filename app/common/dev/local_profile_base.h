#pragma once
// The core's "profile.base" done locally for the velquin-dev builds, which run without a core.

#include <string>
#include <vector>

#include "app/common/profile_build.h"
#include "app/common/profile_setup.h"

namespace velquin {

// The core's "profile.base" done locally: the profile without its rules, and what the core
// reports about them.
inline ProfileBaseAnswer localProfileBase(const std::string& text, const Json& profile,
                                          const std::string& path) {
    ProfileBaseAnswer answer;
    answer.path = path;
    answer.base.config = profile;
    answer.base.config.erase("rules");
    answer.base.digest = md5Hex(text);
    std::vector<std::string> rules;
    if (const Json* r = base::findMember(profile, "rules"); r && r->is_array())
        for (const auto& line : *r)
            if (line.is_string())
                rules.push_back(line.get<std::string>());
    for (const auto& line : rules)
        if (line.rfind("MATCH", 0) == 0)
            answer.base.matchRules.push_back(line);
    answer.base.fallbackTarget = lastMatchTarget(rules).value_or("");
    ConfigCounts counts = configCountsOf(profile);
    answer.base.proxies = counts.proxies;
    answer.base.proxyGroups = counts.groups;
    answer.base.rules = counts.rules;
    return answer;
}

}  // namespace velquin
