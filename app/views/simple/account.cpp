/*
 * Turns the account's state and a signed-in flag into what the simple pages show: status, labels,
 * remaining traffic and expiry. status() is the hub, and the badge, texts, mascot and action label
 * mostly branch on its answer, so a new status has to be given a place in each of those switches.
 * Nothing derived is stored; each call works it out again from the state and, where a date
 * matters, the clock. watchSimpleAccount() is where a view gets its presentation and its reason to
 * rebuild.
 */
#include "app/views/simple/account.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/common/util/datetime.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "reactive/views/consumer.h"

namespace velquin {

namespace {

int64_t nowSeconds() {
    return now().millisSinceEpoch() / 1000;
}

// Counters near the ends of the range must not wrap into a wrong share.
int64_t minusSaturated(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_sub_overflow(a, b, &r))
        return r;
    return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace

std::string_view toString(SimpleAccountStatus status) {
    switch (status) {
        case SimpleAccountStatus::guest:
            return "SimpleAccountStatus.guest";
        case SimpleAccountStatus::free:
            return "SimpleAccountStatus.free";
        case SimpleAccountStatus::paid:
            return "SimpleAccountStatus.paid";
        case SimpleAccountStatus::noPlan:
            return "SimpleAccountStatus.noPlan";
        case SimpleAccountStatus::expired:
            return "SimpleAccountStatus.expired";
        case SimpleAccountStatus::exhausted:
            return "SimpleAccountStatus.exhausted";
        case SimpleAccountStatus::loading:
            return "SimpleAccountStatus.loading";
        case SimpleAccountStatus::unavailable:
            return "SimpleAccountStatus.unavailable";
    }
    // Reached only by a value outside the enumerators, which reads as unavailable here as in the
    // other switches.
    return "SimpleAccountStatus.unavailable";
}

// The order of the questions is the rule. Restoring comes before the token, so a session still
// being restored shows loading and not guest. A missing subscription is loading while work is
// under way and unavailable otherwise. A status word not listed here counts as a usable plan and
// falls through to free or paid.
SimpleAccountStatus SimpleAccountPresentation::status() const {
    if (state_.restoring)
        return SimpleAccountStatus::loading;
    if (!signedIn_)
        return SimpleAccountStatus::guest;
    if (!state_.subscription)
        return state_.busy ? SimpleAccountStatus::loading : SimpleAccountStatus::unavailable;
    const std::string s = state_.subscription->status(nowSeconds());
    if (s == "no_subscription")
        return SimpleAccountStatus::noPlan;
    if (s == "expired")
        return SimpleAccountStatus::expired;
    if (s == "exhausted")
        return SimpleAccountStatus::exhausted;
    if (s == "unavailable")
        return SimpleAccountStatus::unavailable;
    return state_.subscription->isFree ? SimpleAccountStatus::free : SimpleAccountStatus::paid;
}

// True only for the two answers status() gives after it has found a subscription, so a true result
// also proves that one exists.
bool SimpleAccountPresentation::active() const {
    const SimpleAccountStatus s = status();
    return s == SimpleAccountStatus::free || s == SimpleAccountStatus::paid;
}

bool SimpleAccountPresentation::hasPlan() const {
    return state_.subscription && state_.subscription->planId && state_.subscription->planName;
}

bool SimpleAccountPresentation::hasAdvancedFeatures() const {
    // active() must stay on the left: it is what allows the subscription to be read without a
    // check of its own.
    return active() && state_.subscription->advancedFeatures;
}

bool SimpleAccountPresentation::freeDaily() const {
    return state_.subscription && state_.subscription->isFree && state_.subscription->dailyReset;
}

// The allowance less both counters, held between zero and the allowance. With 100 allowed, 30 up
// and 80 down, the result is -10 and becomes 0; a counter of -20 would give 120 and is cut to 100.
// A negative allowance has its upper bound raised to 0, because std::clamp needs bounds in order.
int64_t SimpleAccountPresentation::remaining() const {
    if (!state_.subscription)
        return 0;
    const PlatformSubscription& s = *state_.subscription;
    const int64_t left = minusSaturated(minusSaturated(s.transferEnable, s.upload), s.download);
    return std::clamp<int64_t>(left, 0, std::max<int64_t>(s.transferEnable, 0));
}

TrafficAmount SimpleAccountPresentation::remainingTraffic() const {
    const int64_t left = remaining();
    const int64_t allowance = state_.subscription ? state_.subscription->transferEnable : 0;
    // A used-up allowance keeps the unit of the allowance, so a plan measured in GB ends at "0 GB"
    // and not at zero of some smaller unit. The namespace is spelled out because the member
    // traffic() would hide the free function.
    if (left == 0 && allowance > 0)
        return {QStringLiteral("0"), velquin::traffic(static_cast<double>(allowance)).unit};
    return velquin::traffic(static_cast<double>(left));
}

QString SimpleAccountPresentation::traffic() const {
    const TrafficAmount t = remainingTraffic();
    return t.value + QLatin1Char(' ') + t.unit;
}

PobbiMascotExpression SimpleAccountPresentation::mascotExpression() const {
    switch (status()) {
        case SimpleAccountStatus::guest:
            return PobbiMascotExpression::guest;
        case SimpleAccountStatus::free:
            return PobbiMascotExpression::free;
        case SimpleAccountStatus::paid:
            return PobbiMascotExpression::paid;
        case SimpleAccountStatus::noPlan:
            return PobbiMascotExpression::noPlan;
        case SimpleAccountStatus::expired:
            return PobbiMascotExpression::expired;
        case SimpleAccountStatus::exhausted:
            return PobbiMascotExpression::exhausted;
        case SimpleAccountStatus::loading:
            return PobbiMascotExpression::connecting;
        case SimpleAccountStatus::unavailable:
            return PobbiMascotExpression::failed;
    }
    return PobbiMascotExpression::failed;
}

// Also the fallback of connectionLabel() and linesTitle(), so a wording changed here shows in
// those places for every status they do not treat themselves.
QString SimpleAccountPresentation::badge(const AppLocalizations& l10n) const {
    switch (status()) {
        case SimpleAccountStatus::guest:
            return l10n.simpleSignedOut();
        case SimpleAccountStatus::free:
            return l10n.platformPermanent();
        case SimpleAccountStatus::paid:
            return l10n.platformSubscriptionActive();
        case SimpleAccountStatus::noPlan:
            return l10n.simpleNotSubscribed();
        case SimpleAccountStatus::expired:
            return l10n.simplePlanExpired();
        case SimpleAccountStatus::exhausted:
            return l10n.platformTrafficExhausted();
        case SimpleAccountStatus::loading:
            return l10n.loading();
        case SimpleAccountStatus::unavailable:
            return l10n.platformRequestFailed();
    }
    return l10n.platformRequestFailed();
}

// The free plan is summed up by what is left and the paid plan by its end date; the other statuses
// get a notice, or the sync step while loading.
QString SimpleAccountPresentation::summary(const AppLocalizations& l10n) const {
    switch (status()) {
        case SimpleAccountStatus::guest:
            return l10n.simpleLoginSyncNotice();
        case SimpleAccountStatus::free:
            return remainingLabel(l10n) + QLatin1Char(' ') + traffic();
        case SimpleAccountStatus::paid:
            return expiry(l10n);
        case SimpleAccountStatus::noPlan:
            return l10n.simpleChoosePlanNotice();
        case SimpleAccountStatus::expired:
            return l10n.simpleExpiredNotice();
        case SimpleAccountStatus::exhausted:
            return l10n.simpleExhaustedNotice(traffic());
        case SimpleAccountStatus::loading:
            return loadingLabel(l10n);
        case SimpleAccountStatus::unavailable:
            return l10n.platformRequestFailed();
    }
    return l10n.platformRequestFailed();
}

QString SimpleAccountPresentation::connectionLabel(const AppLocalizations& l10n) const {
    switch (status()) {
        case SimpleAccountStatus::guest:
            return l10n.platformSignInToConnect();
        case SimpleAccountStatus::noPlan:
            return l10n.simpleChoosePlanToConnect();
        default:
            return badge(l10n);
    }
}

QString SimpleAccountPresentation::linesTitle(const AppLocalizations& l10n) const {
    switch (status()) {
        case SimpleAccountStatus::guest:
            return l10n.simpleLoginToViewLines();
        case SimpleAccountStatus::noPlan:
            return l10n.simpleNoUsablePlan();
        default:
            return badge(l10n);
    }
}

QString SimpleAccountPresentation::name(const AppLocalizations& l10n) const {
    switch (status()) {
        case SimpleAccountStatus::guest:
            return l10n.simpleLoginPobbi();
        case SimpleAccountStatus::loading:
            return loadingLabel(l10n);
        default:
            // Only the name is asked for, not the id that hasPlan() also wants, so an expired or
            // exhausted plan still appears under its name.
            if (state_.subscription && state_.subscription->planName)
                return QString::fromStdString(*state_.subscription->planName);
            return l10n.platformNoPlan();
    }
}

QString SimpleAccountPresentation::actionLabel(const AppLocalizations& l10n) const {
    switch (status()) {
        case SimpleAccountStatus::guest:
            return l10n.simpleLoginAccount();
        case SimpleAccountStatus::free:
            return l10n.platformUpgradePlan();
        case SimpleAccountStatus::paid:
        case SimpleAccountStatus::expired:
            return l10n.platformRenewPlan();
        case SimpleAccountStatus::noPlan:
        case SimpleAccountStatus::exhausted:
            return l10n.platformVisitStore();
        case SimpleAccountStatus::loading:
            return l10n.loading();
        case SimpleAccountStatus::unavailable:
            return l10n.retry();
    }
    return l10n.retry();
}

QString SimpleAccountPresentation::remainingLabel(const AppLocalizations& l10n) const {
    return freeDaily() ? l10n.simpleTodayFreeTraffic() : l10n.simpleRemainingTraffic();
}

QString SimpleAccountPresentation::loadingLabel(const AppLocalizations& l10n) const {
    // The running sync step is the more exact message; the plain loading text stands in when no
    // step is set.
    return state_.step ? PlatformSyncStepL10n::label(*state_.step) : l10n.loading();
}

QString SimpleAccountPresentation::expiry(const AppLocalizations& l10n) const {
    // hasPlan() also proves that the subscription exists, which the lines below rely on. A plan
    // without an end date is permanent.
    if (!hasPlan())
        return QStringLiteral("\u2014");
    const std::optional<int64_t>& end = state_.subscription->expiredAt;
    if (!end)
        return l10n.platformPermanent();
    // The stored end is in seconds, and the QDateTime made from it is in local time, so the date
    // follows the computer's time zone.
    const QDateTime endTime = QDateTime::fromSecsSinceEpoch(*end);
    const QString date = show(endTime);
    if (status() == SimpleAccountStatus::expired)
        return date + QStringLiteral(" \u00B7 ") + l10n.simplePlanExpired();
    // Whole seconds left (truncated), then days rounded up: 1..86,400 s is one day.
    const int64_t secondsLeft = (*end * 1000 - now().millisSinceEpoch()) / 1000;
    // The division is done in floating point so that ceil has a fraction to round: 86,401 s is
    // just over 1 and becomes two days. A remainder under one second was already cut to 0 and
    // stays zero days.
    const auto daysLeft =
        static_cast<int64_t>(std::ceil(static_cast<double>(secondsLeft) / 86400.0));
    return l10n.simplePlanExpiry(date, daysLeft);
}

// Watching the state makes the view rebuild when it changes. Signed in means that the notifier
// holds a token, which is read anew on each call.
SimpleAccountPresentation watchSimpleAccount(reactive::ViewRef& ref) {
    const PlatformAccountState& state = ref.watch(platformAccountProvider);
    const bool signedIn = ref.notifier(platformAccountProvider).token().has_value();
    return SimpleAccountPresentation(state, signedIn);
}

}  // namespace velquin
