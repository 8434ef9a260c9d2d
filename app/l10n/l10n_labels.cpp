/*
 * Picks the display text for enumeration values, locales and failed latency results. The label
 * functions fetch the current localizations on each call and keep nothing, so a label requested
 * after a language change comes out in the new language, while a string returned earlier stays as
 * it was. Enumeration values are matched by a switch, and a value that matches no case gives an
 * empty string; an unlisted locale gives its own name instead.
 */
#include "app/l10n/l10n_labels.h"

#include "app/l10n/current_localizations.h"

namespace velquin {

// The texts come from the caller's object here, not from currentAppLocalizations. Only -1 is the
// timeout mark: 0 and -2 both give the failure text.
QString delayFailureText(int delay, const AppLocalizations& l10n) {
    return delay == -1 ? l10n.timeout() : l10n.delayFailed();
}

QString PageLabelL10n::label(PageLabel value) {
    const AppLocalizations& l = currentAppLocalizations();
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a page is added. Without a case the new page would have an empty label.
    switch (value) {
        case PageLabel::simpleConnection:
            return l.simpleConnection();
        case PageLabel::simpleLines:
            return l.simpleLines();
        case PageLabel::simpleStore:
            return l.simpleStore();
        case PageLabel::simpleMe:
            return l.simpleMe();
        case PageLabel::dashboard:
            return l.dashboard();
        case PageLabel::proxies:
            return l.proxies();
        case PageLabel::profiles:
            return l.profiles();
        case PageLabel::tools:
            return l.tools();
        case PageLabel::logs:
            return l.logs();
        case PageLabel::requests:
            return l.requests();
        case PageLabel::resources:
            return l.resources();
        case PageLabel::dnsQueries:
            return l.dnsQueries();
    }
    // Reached only by a value outside the cases above, for example one cast from an unknown
    // integer.
    return {};
}

// Gives the text for a step of the launch sequence, looked up at the moment of the call, so a
// caller showing progress has to ask again when the step or the language changes.
QString LaunchStepL10n::label(LaunchStep value) {
    const AppLocalizations& l = currentAppLocalizations();
    switch (value) {
        case LaunchStep::core:
            return l.launchStepCore();
        case LaunchStep::account:
            return l.launchStepAccount();
        case LaunchStep::setup:
            return l.launchStepSetup();
        case LaunchStep::lineTest:
            return l.launchStepLineTest();
    }
    return {};
}

// Words the same Mode values differently from ModeL10n: in English, Mode::rule reads "Smart
// routing" here. A new mode needs a case in both functions.
QString SimpleModeL10n::simpleLabel(Mode value) {
    const AppLocalizations& l = currentAppLocalizations();
    switch (value) {
        case Mode::rule:
            return l.simpleRule();
        case Mode::global:
            return l.simpleGlobal();
        case Mode::direct:
            return l.simpleDirect();
    }
    return {};
}

// The counterpart of simpleLabel, with the plain mode names, such as "Global" for Mode::global in
// English.
QString ModeL10n::label(Mode value) {
    const AppLocalizations& l = currentAppLocalizations();
    switch (value) {
        case Mode::rule:
            return l.rule();
        case Mode::global:
            return l.global();
        case Mode::direct:
            return l.direct();
    }
    return {};
}

// Compares the whole text form, so only an exact name gets a translated label. "zh_CN" gives
// "Simplified Chinese" in English, but "en_US" and "zh_Hans_CN" match nothing and come back
// unchanged, with no fallback to the language alone.
QString LocaleL10n::label(const Locale& value) {
    const AppLocalizations& l = currentAppLocalizations();
    // toString leaves out empty parts, so a locale with language "en" and an empty country still
    // matches "en" below.
    const QString name = value.toString();
    if (name == u"en") {
        return l.en();
    }
    if (name == u"es") {
        return l.es();
    }
    if (name == u"fr") {
        return l.fr();
    }
    if (name == u"ja") {
        return l.ja();
    }
    if (name == u"ko") {
        return l.ko();
    }
    if (name == u"ru") {
        return l.ru();
    }
    if (name == u"zh_CN") {
        return l.zhCN();
    }
    return name;
}

QString LineRegionL10n::label(LineRegion value) {
    const AppLocalizations& l = currentAppLocalizations();
    switch (value) {
        case LineRegion::eastAsia:
            return l.simpleRegionEastAsia();
        case LineRegion::southeastAsia:
            return l.simpleRegionSoutheastAsia();
        case LineRegion::southAsia:
            return l.simpleRegionSouthAsia();
        case LineRegion::centralAsia:
            return l.simpleRegionCentralAsia();
        case LineRegion::middleEast:
            return l.simpleRegionMiddleEast();
        case LineRegion::europe:
            return l.simpleRegionEurope();
        case LineRegion::northAmerica:
            return l.simpleRegionNorthAmerica();
        case LineRegion::southAmerica:
            return l.simpleRegionSouthAmerica();
        case LineRegion::oceania:
            return l.simpleRegionOceania();
        case LineRegion::africa:
            return l.simpleRegionAfrica();
        // A region of its own with its own text, unlike the empty string for a value without a
        // case.
        case LineRegion::other:
            return l.simpleRegionOther();
    }
    return {};
}

// Store wording of a plan period, such as "Monthly" in English. inviteLabel also calls this for
// the periods it has no wording for, so changing the one-time or traffic-reset text here changes
// the invitation pages too.
QString PlatformPlanPeriodL10n::label(PlatformPlanPeriod value) {
    const AppLocalizations& l = currentAppLocalizations();
    switch (value) {
        case PlatformPlanPeriod::month:
            return l.storePeriodMonth();
        case PlatformPlanPeriod::quarter:
            return l.storePeriodQuarter();
        case PlatformPlanPeriod::halfYear:
            return l.storePeriodHalfYear();
        case PlatformPlanPeriod::year:
            return l.storePeriodYear();
        case PlatformPlanPeriod::twoYear:
            return l.storePeriodTwoYear();
        case PlatformPlanPeriod::threeYear:
            return l.storePeriodThreeYear();
        case PlatformPlanPeriod::onetime:
            return l.storePeriodOnetime();
        case PlatformPlanPeriod::resetTraffic:
            return l.storePeriodResetTraffic();
    }
    return {};
}

// Invitation wording of the same periods: month reads "monthly plan" in English, where the store
// label reads "Monthly".
QString PlatformPlanPeriodInviteL10n::inviteLabel(PlatformPlanPeriod value) {
    const AppLocalizations& l = currentAppLocalizations();
    switch (value) {
        case PlatformPlanPeriod::month:
            return l.invitePeriodMonth();
        case PlatformPlanPeriod::quarter:
            return l.invitePeriodQuarter();
        case PlatformPlanPeriod::halfYear:
            return l.invitePeriodHalfYear();
        case PlatformPlanPeriod::year:
            return l.invitePeriodYear();
        case PlatformPlanPeriod::twoYear:
            return l.invitePeriodTwoYear();
        case PlatformPlanPeriod::threeYear:
            return l.invitePeriodThreeYear();
        // These two are listed by name rather than left to a default, so a new period is not
        // silently given the store's label.
        case PlatformPlanPeriod::onetime:
        case PlatformPlanPeriod::resetTraffic:
            return PlatformPlanPeriodL10n::label(value);
    }
    return {};
}

// Gives the text for a step of the platform sync; in English, session reads "Restoring your
// sign-in…".
QString PlatformSyncStepL10n::label(PlatformSyncStep value) {
    const AppLocalizations& l = currentAppLocalizations();
    switch (value) {
        case PlatformSyncStep::session:
            return l.platformSyncSession();
        case PlatformSyncStep::signIn:
            return l.platformSyncSignIn();
        case PlatformSyncStep::account:
            return l.platformSyncAccount();
        case PlatformSyncStep::profile:
            return l.platformSyncProfile();
        case PlatformSyncStep::lines:
            return l.platformSyncLines();
    }
    return {};
}

}  // namespace velquin
