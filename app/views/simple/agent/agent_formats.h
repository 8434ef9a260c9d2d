#pragma once
// The agent screens' texts of money, rates, dates and hosts, the status badge and the worked
// example's share. Pure functions: the same input (and time zone) gives the same text.

#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

#include "app/common/platform_agent.h"

namespace velquin {

class AppLocalizations;

enum class AgentTone { neutral, accent, success, warning, error };

// "¥1,234.56"; a negative amount gets "−" (U+2212) before the "¥", `signedValue` a "+" for the
// rest. Any 64-bit amount, the most negative included.
QString agentCny(int64_t fen, bool signedValue = false);
// Hundredths of a USDT as "1,000.00"; a negative amount shows as 0.00.
QString agentUsdt(int64_t hundredths);
// "20%", "12.5%", "7.25%": two decimals at most, trailing zeros dropped.
QString agentRate(double rate);
// "2025-03-07" and "2025-03-07 09:05" in the given zone (the device's by default).
QString agentDate(int64_t epochSeconds, const QTimeZone& zone = QTimeZone::systemTimeZone());
QString agentDateTime(int64_t epochSeconds, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The operator's promotion domain, fixed at build time ("agents.example").
QString agentPromotionDomain();
// The slug under the promotion domain.
QString agentHostOf(const QString& slug);
QString agentHostOf(const std::string& slug);

struct AgentBadgeText {
    QString text;
    AgentTone tone = AgentTone::neutral;
    bool operator==(const AgentBadgeText&) const = default;
};
AgentBadgeText agentStatusBadge(const AppLocalizations& l10n,
                                const PlatformAgentOverview& overview);

// The whole fen at or below `baseFen` × `ratePercent` / 100, computed on the rate's shortest
// decimal text so that 10000 × 0.57 / 100 is 57, not the 56 binary floating point gives.
int64_t agentShareFen(int64_t baseFen, double ratePercent);

// The address itself below 13 characters, else its first 6, "…" and its last 4.
QString agentShortAddress(const QString& address);

}  // namespace velquin
