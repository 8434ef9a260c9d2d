#pragma once
// The account's plan cards (compact on the connection page, full on the Me page) decided from
// the account presentation: which parts show, the traffic figures and their tone, the share
// text, the reset countdown and what the account action does.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/views/simple/account.h"
#include "base/timer.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AppLocalizations;

// Upload, download and allowance, present only when none is negative.
struct MembershipTraffic {
    int64_t upload = 0, download = 0, total = 0;
    // Upload plus download without wrapping, never below 0.
    int64_t used() const;
};

enum class MembershipTone { success, warning, error };

struct MembershipFigures {
    std::optional<MembershipTraffic> traffic;
    std::optional<int64_t> remaining;
    double remainingShare = 0;  // 0 without figures or an allowance below 1
    double usedShare = 0;       // within 0..1
    // Error when expired or exhausted, warning from 80 % used, else success.
    MembershipTone tone = MembershipTone::success;
};

MembershipFigures membershipFiguresOf(const SimpleAccountPresentation& account);

// "Less than 1% remaining" above 0 and below 0.01, else the share in whole percent, halves
// away from zero.
QString remainingShareText(double share, const AppLocalizations& l10n);

enum class PlanCardPart {
    syncProgress,     // only while restoring
    emptyState,       // the signed-out card
    caption,          // "Welcome to …" or "Current plan" (compact, not paid)
    accountLine,      // "Platform account" and the badge (full)
    email,            // the account's e-mail (full, with a subscription)
    name,             // the plan name
    expiry,           // the expiry caption (compact, paid)
    badge,            // the status badge (compact)
    summary,          // the summary and the action link (compact, not paid)
    remainingRow,     // remaining label and share text
    remainingFigure,  // the remaining traffic in large
    usageBar,         // the used share in the tone's colour
    usedTotalRow,     // "Used …" against "Total …"
    divider,
    resetCountdown,  // "Resets in" and the countdown (free daily plan with a reset time)
    expiryRow,       // "Expiration time" and the expiry
    updatedRow,      // "Data updated …" (a sync time is known)
    error,           // the account's error text
    action,          // the full account action
};

// The parts of the card in the order they show.
std::vector<PlanCardPart> planCardParts(const SimpleAccountPresentation& account, bool full);

// The time left to a reset (epoch seconds) as hours, minutes and seconds of at least two
// digits each; zero once the reset has passed.
QString resetCountdownText(int64_t resetAtSeconds, int64_t nowMillis);

// Asks for one account refresh per reset time, once the reset is 30 s or more past.
class ResetRefreshGate {
public:
    bool due(int64_t resetAtSeconds, int64_t nowMillis);

private:
    std::optional<int64_t> asked_;
};

enum class MembershipActionKind { signIn, retry, store };

// Decided at tap time by the session token; a sync that failed at build time is retried.
MembershipActionKind membershipActionOf(bool hasSessionToken, SimpleAccountStatus builtStatus);
// Disabled while the account is busy or loading.
bool membershipActionEnabled(const SimpleAccountPresentation& account);

// The plan card: full on the Me page, compact on the connection page.
class PlatformMembershipCard final : public reactive::ConsumerView {
public:
    explicit PlatformMembershipCard(bool full, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), full(full) {}
    bool full;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// The one account action: a small text link (compact) or a prominent button.
class PlatformMembershipAction final : public reactive::ConsumerView {
public:
    explicit PlatformMembershipAction(bool compact, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), compact(compact) {}
    bool compact;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// Hours, minutes and seconds to a reset, ticking each second; asks for one account refresh
// per reset time once it is 30 s past.
class PlatformResetCountdown final : public engine::StatefulView {
public:
    explicit PlatformResetCountdown(int64_t resetAtSeconds, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), resetAtSeconds(resetAtSeconds) {}
    int64_t resetAtSeconds;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Stands in for content the account cannot show: the signed-out plan card (sign-in title,
// icon) and the empty line list (mascot, title by account).
class SimpleAccountEmptyState final : public reactive::ConsumerView {
public:
    SimpleAccountEmptyState(bool signInTitle, bool mascot, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), signInTitle(signInTitle), mascot(mascot) {}
    bool signInTitle;
    bool mascot;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// "Sign out" while a session is held; nothing otherwise. No confirmation step.
class PlatformLogoutButton final : public reactive::ConsumerView {
public:
    explicit PlatformLogoutButton(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
