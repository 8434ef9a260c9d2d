#pragma once
// The programme's rules with the operator's current numbers, in four sections.

#include <QString>

#include <optional>
#include <vector>

#include "app/common/platform_agent.h"

namespace velquin {

class AppLocalizations;

struct AgentRuleSection {
    QString title;
    std::vector<QString> lines;
    std::optional<QString> example;
    bool operator==(const AgentRuleSection&) const = default;
};
std::vector<AgentRuleSection> agentRuleSections(const AppLocalizations& l10n,
                                                const PlatformAgentOverview& overview);

}  // namespace velquin
