#pragma once
// The signed-in account as every simple screen shows it, so signed out, no plan, expired and
// exhausted read alike everywhere. A value of one account state and the session flag; the
// current time is read when a text needs it.

#include <QString>
#include <cstdint>
#include <string_view>

#include "app/common/util/num.h"
#include "app/providers/platform_account.h"
#include "app/ui/pobbi_mascot_expression.h"

namespace reactive {
class ViewRef;
}

namespace velquin {

class AppLocalizations;

enum class SimpleAccountStatus {
    guest,
    free,
    paid,
    noPlan,
    expired,
    exhausted,
    loading,
    unavailable,
};

// "SimpleAccountStatus." and the member's name.
std::string_view toString(SimpleAccountStatus status);

class SimpleAccountPresentation {
public:
    SimpleAccountPresentation(PlatformAccountState state, bool signedIn)
        : state_(std::move(state)), signedIn_(signedIn) {}

    SimpleAccountStatus status() const;
    bool active() const;
    bool hasPlan() const;
    bool hasAdvancedFeatures() const;
    bool freeDaily() const;
    // Bytes left of the allowance, within 0..allowance.
    int64_t remaining() const;
    TrafficAmount remainingTraffic() const;
    // "12.5 GB"
    QString traffic() const;
    PobbiMascotExpression mascotExpression() const;

    QString badge(const AppLocalizations& l10n) const;
    QString summary(const AppLocalizations& l10n) const;
    QString connectionLabel(const AppLocalizations& l10n) const;
    QString linesTitle(const AppLocalizations& l10n) const;
    QString name(const AppLocalizations& l10n) const;
    QString actionLabel(const AppLocalizations& l10n) const;
    QString remainingLabel(const AppLocalizations& l10n) const;
    QString loadingLabel(const AppLocalizations& l10n) const;
    QString expiry(const AppLocalizations& l10n) const;

    const PlatformAccountState& state() const { return state_; }
    bool signedIn() const { return signedIn_; }

private:
    PlatformAccountState state_;
    bool signedIn_;
};

// In a view's build: watches the account state (the view rebuilds on each change) and reads,
// without watching, whether the account holds a session.
SimpleAccountPresentation watchSimpleAccount(reactive::ViewRef& ref);

}  // namespace velquin
