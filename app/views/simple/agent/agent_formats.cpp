/*
 * Turns agent amounts, rates, times and statuses into display text, and works out a commission
 * share in whole fen. Money stays in integer hundredths throughout: the sign is split off first,
 * then one helper groups the digits, so no amount passes through floating point on its way to the
 * screen. The share is exact too, using 128-bit integers on the rate's decimal digits and falling
 * back to long double only when those digits don't fit. Nothing here keeps state between calls.
 */
#include "app/views/simple/agent/agent_formats.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <string>

#include "app/l10n/app_localizations.h"

#ifndef VELQUIN_AGENT_PROMOTION_DOMAIN
#error "The build sets the promotion domain from the platform build settings"
#endif

namespace velquin {

namespace {

// Wide enough for any 64-bit amount times an 18-digit mantissa: about 9.2e36 against a limit near
// 1.7e38. `__extension__` keeps pedantic warnings quiet about the non-standard type.
__extension__ typedef __int128 Int128;

const QChar kMinus(0x2212);

// "1,234,567.89" of a magnitude in hundredths.
QString grouped(uint64_t hundredths) {
    const std::string whole = std::to_string(hundredths / 100);
    std::string out;
    out.reserve(whole.size() + whole.size() / 3 + 3);
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in "1234567" that is at positions 1 and 4. The test on `i` prevents a leading
        // comma in "123".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(whole[i]);
    }
    const unsigned fen = unsigned(hundredths % 100);
    out.push_back('.');
    // Both digits are always written, so 5 hundredths give ".05" and not ".5".
    out.push_back(char('0' + fen / 10));
    out.push_back(char('0' + fen % 10));
    return QString::fromLatin1(out);
}

uint64_t magnitude(int64_t v) {
    // Negating in unsigned arithmetic is defined for every value; `-v` would overflow for the most
    // negative one.
    return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
}

Int128 floorDiv(Int128 a, Int128 b) {
    Int128 q = a / b;
    // C++ division rounds toward zero, so an inexact quotient of operands with different signs is
    // one too high: -7 / 2 gives -3 and becomes -4.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QDateTime local(int64_t epochSeconds, const QTimeZone& zone) {
    return QDateTime::fromSecsSinceEpoch(epochSeconds, zone);
}

}  // namespace

QString agentCny(int64_t fen, bool signedValue) {
    QString text = QStringLiteral("¥") + grouped(magnitude(fen));
    if (fen < 0)
        return kMinus + text;
    // Zero counts as not negative, so with `signedValue` it reads "+¥0.00".
    return signedValue ? QLatin1Char('+') + text : text;
}

QString agentUsdt(int64_t hundredths) {
    return grouped(hundredths < 0 ? 0 : uint64_t(hundredths));
}

QString agentRate(double rate) {
    if (!std::isfinite(rate))
        return QStringLiteral("0%");
    // The bound keeps the cast to int64_t in range; larger whole rates go through the decimal path
    // below.
    if (rate == std::round(rate) && std::fabs(rate) < 1e15)
        return QString::number(int64_t(rate)) + QLatin1Char('%');
    QString text = QString::number(rate, 'f', 2);
    // The decimal point stops this loop, so zeros of the whole part survive: "100.00" becomes
    // "100." and then "100".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative rate such as -0.001 rounds to "-0.00" and is trimmed to "-0"; the sign is
    // dropped.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text + QLatin1Char('%');
}

QString agentDate(int64_t epochSeconds, const QTimeZone& zone) {
    const QDate d = local(epochSeconds, zone).date();
    return QString::number(d.year()) + QLatin1Char('-') +
           QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
           QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString agentDateTime(int64_t epochSeconds, const QTimeZone& zone) {
    const QTime t = local(epochSeconds, zone).time();
    return agentDate(epochSeconds, zone) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0')) + QLatin1Char(':') +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString agentPromotionDomain() {
    return QStringLiteral(VELQUIN_AGENT_PROMOTION_DOMAIN);
}

QString agentHostOf(const QString& slug) {
    return slug + QLatin1Char('.') + agentPromotionDomain();
}

QString agentHostOf(const std::string& slug) {
    return agentHostOf(QString::fromStdString(slug));
}

AgentBadgeText agentStatusBadge(const AppLocalizations& l10n,
                                const PlatformAgentOverview& overview) {
    const auto count = [&] {
        return QString::number(overview.eligibility.paidInvitees) + QStringLiteral(" / ") +
               QString::number(overview.eligibility.required);
    };
    // Every stage but active returns here; active goes on to the level text below.
    switch (overview.stage()) {
        case PlatformAgentStage::ineligible:
            return {count(), AgentTone::accent};
        case PlatformAgentStage::eligible:
            return {count(), AgentTone::success};
        case PlatformAgentStage::pending:
            return {l10n.agentStatusPending(), AgentTone::accent};
        case PlatformAgentStage::rejected:
            return {l10n.agentStatusRejected(), AgentTone::error};
        case PlatformAgentStage::suspended:
            return {l10n.agentStatusSuspended(), AgentTone::warning};
        case PlatformAgentStage::frozen:
            return {l10n.agentStatusFrozen(), AgentTone::error};
        case PlatformAgentStage::revoked:
            return {l10n.agentStatusRevoked(), AgentTone::neutral};
        case PlatformAgentStage::active:
            break;
    }
    if (!overview.level)
        return {l10n.agentStatusActive(), AgentTone::accent};
    const PlatformAgentLevel& level = *overview.level;
    // A personal override replaces the level's rate, as in the level card: level 2 at 12.5 reads
    // "L2 · 12.5%".
    return {QStringLiteral("L") + QString::number(level.level) + QStringLiteral(" · ") +
                agentRate(level.rateOverride.value_or(level.rate)),
            AgentTone::accent};
}

// Reads the rate as an integer mantissa and a count of decimals, then does one exact floor
// division. For 10000 and 0.57 the mantissa is 57 and the scale 2, so 10000 × 57 / 10000 = 57.
int64_t agentShareFen(int64_t baseFen, double ratePercent) {
    const auto fallback = [&] {
        const long double v = std::floor((long double)baseFen * ratePercent / 100.0L);
        // Results near or past the 64-bit range are pinned to its ends, because casting them would
        // be undefined.
        if (!(v > -9.2e18L && v < 9.2e18L))
            return v < 0 ? INT64_MIN : INT64_MAX;
        return int64_t(v);
    };
    if (!std::isfinite(ratePercent))
        return 0;
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, ratePercent, std::chars_format::fixed);
    if (written.ec != std::errc())
        return fallback();
    // Digits of the shortest text that reads back as the same double.
    bool negative = false;
    Int128 mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool fraction = false;
    for (const char* p = buffer; p != written.ptr; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p == '.') {
            fraction = true;
        } else {
            // Leading zeros aren't significant: "0.57" counts two digits. The check against 18
            // comes before the multiplication, so the product can't overflow.
            if (mantissa != 0 || *p != '0')
                ++digits;
            if (digits > 18)
                return fallback();
            mantissa = mantissa * 10 + (*p - '0');
            // Counts every decimal, zeros included: "0.05" has mantissa 5 and scale 2.
            if (fraction)
                ++scale;
        }
    }
    if (negative)
        mantissa = -mantissa;
    // The denominator would be at least 10^37, more than any possible product, so the floor is -1
    // for a negative product and 0 otherwise. Returning early also keeps the loop below from
    // overflowing.
    if (scale + 2 > 36)  // the share is below one fen
        return Int128(baseFen) * mantissa < 0 ? -1 : 0;
    // Starts at 100 because the rate is a percentage; each decimal of the rate adds a factor of
    // ten.
    Int128 denominator = 100;
    for (int i = 0; i < scale; ++i)
        denominator *= 10;
    const Int128 share = floorDiv(Int128(baseFen) * mantissa, denominator);
    if (share > INT64_MAX || share < INT64_MIN)
        return fallback();
    return int64_t(share);
}

QString agentShortAddress(const QString& address) {
    if (address.size() < 13)
        return address;
    // The result has 11 characters, so even the shortest address that gets here, at 13, becomes
    // shorter.
    return address.left(6) + QChar(0x2026) + address.right(4);
}

}  // namespace velquin
