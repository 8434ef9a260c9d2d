#pragma once
// The rows of the agent's three ledgers: commissions, invitees and withdrawals.

#include <QString>

#include <optional>

#include "app/common/platform_agent.h"
#include "app/views/simple/agent/agent_formats.h"
#include "orlith_ui/icons/glyph.h"

namespace velquin {

class AppLocalizations;

struct AgentRecordRow {
    orlith::GlyphPtr glyph;
    AgentTone glyphTone = AgentTone::neutral;
    QString title;
    QString subtitle;
    QString amount;
    AgentTone amountTone = AgentTone::neutral;
    QString status;
    AgentTone statusTone = AgentTone::neutral;
    std::optional<QString> detail;
    bool operator==(const AgentRecordRow&) const = default;
};

AgentBadgeText agentLabelOf(const AppLocalizations& l10n, PlatformAgentCommissionStatus status);
AgentBadgeText agentLabelOf(const AppLocalizations& l10n, PlatformAgentInviteeStatus status);
AgentBadgeText agentLabelOf(const AppLocalizations& l10n, PlatformAgentWithdrawalStatus status);

AgentRecordRow agentCommissionRow(const AppLocalizations& l10n, const PlatformAgentCommission& c);
AgentRecordRow agentInviteeRow(const AppLocalizations& l10n, const PlatformAgentInvitee& i);
AgentRecordRow agentWithdrawalRow(const AppLocalizations& l10n, const PlatformAgentWithdrawal& w);

// How many record rows the ledgers have built (a row whose record is unchanged is not built
// again); the benchmarks read it.
int& agentRecordRowBuilds();

}  // namespace velquin
