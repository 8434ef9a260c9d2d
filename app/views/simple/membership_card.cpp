#include "app/views/simple/membership_card.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/l10n/app_localizations.h"

namespace velquin {

int64_t MembershipTraffic::used() const {
    int64_t sum = 0;
    if (__builtin_add_overflow(upload, download, &sum)) {
        sum = std::numeric_limits<int64_t>::max();
    }
    return std::max<int64_t>(sum, 0);
}

MembershipFigures membershipFiguresOf(const SimpleAccountPresentation& account) {
    MembershipFigures f;
    const auto& sub = account.state().subscription;
    if (sub && sub->transferEnable >= 0 && sub->upload >= 0 && sub->download >= 0) {
        f.traffic = MembershipTraffic{sub->upload, sub->download, sub->transferEnable};
        f.remaining = account.remaining();
        if (sub->transferEnable >= 1) {
            const double total = double(sub->transferEnable);
            f.remainingShare = double(*f.remaining) / total;
            f.usedShare = std::clamp(double(f.traffic->used()) / total, 0.0, 1.0);
        }
    }
    const SimpleAccountStatus status = account.status();
    if (status == SimpleAccountStatus::expired || status == SimpleAccountStatus::exhausted) {
        f.tone = MembershipTone::error;
    } else if (f.usedShare >= 0.8) {
        f.tone = MembershipTone::warning;
    }
    return f;
}

QString remainingShareText(double share, const AppLocalizations& l10n) {
    if (share > 0 && share < 0.01) {
        return l10n.simpleRemainingLessOne();
    }
    return l10n.simpleRemainingPercent(std::llround(share * 100));
}

std::vector<PlanCardPart> planCardParts(const SimpleAccountPresentation& account, bool full) {
    using P = PlanCardPart;
    const PlatformAccountState& state = account.state();
    const SimpleAccountStatus status = account.status();
    if (full && status == SimpleAccountStatus::guest) {
        return {P::emptyState};
    }
    if (state.restoring) {
        return {P::syncProgress};
    }
    std::vector<P> parts;
    const bool hasError = state.error().has_value();
    if (!full) {
        const bool paid = status == SimpleAccountStatus::paid;
        if (!paid) {
            parts.push_back(P::caption);
        }
        parts.push_back(P::name);
        if (paid) {
            parts.push_back(P::expiry);
        }
        parts.push_back(P::badge);
        if (!paid) {
            parts.push_back(P::summary);
        }
        if (hasError) {
            parts.push_back(P::error);
        }
        return parts;
    }
    parts.push_back(P::accountLine);
    const auto& sub = state.subscription;
    if (sub) {
        parts.push_back(P::email);
    }
    parts.push_back(P::name);
    if (account.hasPlan() && membershipFiguresOf(account).traffic) {
        parts.insert(parts.end(),
                     {P::remainingRow, P::remainingFigure, P::usageBar, P::usedTotalRow});
    }
    parts.push_back(P::divider);
    parts.push_back(account.freeDaily() && sub && sub->nextResetAt ? P::resetCountdown
                                                                   : P::expiryRow);
    if (state.lastSync) {
        parts.push_back(P::updatedRow);
    }
    if (hasError) {
        parts.push_back(P::error);
    }
    parts.push_back(P::action);
    return parts;
}

QString resetCountdownText(int64_t resetAtSeconds, int64_t nowMillis) {
    const int64_t leftMs = resetAtSeconds * 1000 - nowMillis;
    const int64_t left = std::max<int64_t>(leftMs, 0) / 1000;
    auto two = [](int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(left / 3600) + QLatin1Char(':') + two(left / 60 % 60) + QLatin1Char(':') +
           two(left % 60);
}

bool ResetRefreshGate::due(int64_t resetAtSeconds, int64_t nowMillis) {
    if (asked_ == resetAtSeconds) {
        return false;
    }
    if (resetAtSeconds * 1000 - nowMillis > -30'000) {
        return false;
    }
    asked_ = resetAtSeconds;
    return true;
}

MembershipActionKind membershipActionOf(bool hasSessionToken, SimpleAccountStatus builtStatus) {
    if (!hasSessionToken) {
        return MembershipActionKind::signIn;
    }
    if (builtStatus == SimpleAccountStatus::unavailable) {
        return MembershipActionKind::retry;
    }
    return MembershipActionKind::store;
}

bool membershipActionEnabled(const SimpleAccountPresentation& account) {
    return !account.state().busy && account.status() != SimpleAccountStatus::loading;
}

}  // namespace velquin
