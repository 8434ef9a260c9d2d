// Locale loading, the accessors' fallbacks and value labels.

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"
#include "app/l10n/l10n_labels.h"

#include "app/l10n/tests/qstring_printer.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Starts each test with the placeholder lookup, an unset default locale and no loader map. Without
// this a catalogue registered by one test would still serve the next, and the fallback tests would
// depend on their order.
class L10n : public ::testing::Test {
protected:
    void SetUp() override {
        intl::testing::resetFacility();
        intl::testing::resetRegistry();
    }
    void TearDown() override { SetUp(); }

    // The name may have at most three "_"-separated parts, as getLocaleForString gives none for
    // more and the result is dereferenced unchecked.
    static AppLocalizations loadName(const char* name) {
        return AppLocalizations::load(*getLocaleForString(QString::fromLatin1(name)));
    }
};

TEST_F(L10n, LoadResolvesTheLocaleNameAndItsCatalogue) {
    struct Case {
        Locale locale;
        const char* name;         // the current locale name after the load
        const char* connectText;  // simpleConnection in that state
    };
    // Name and catalogue are resolved separately. "zh_Hans_CN" reaches the "zh_CN" catalogue
    // through its language-and-region form, and "fr_CA" and "es_419" reach theirs through the
    // language. "zh_Hant_TW" shortens to "zh_TW" and "zh", neither of which is registered, so it
    // shows English, as "de_DE" does.
    const Case cases[] = {
        {{"zh", std::nullopt, "CN"}, "zh_CN", "连接"},
        {{"zh", "Hant", "TW"}, "zh_Hant_TW", "Connect"},
        {{"zh", "Hans", "CN"}, "zh_Hans_CN", "连接"},
        {{"fr", std::nullopt, "CA"}, "fr_CA", "Connexion"},
        {{"en", std::nullopt, ""}, "en", "Connect"},
        {{"en", std::nullopt, std::nullopt}, "en", "Connect"},
        {{"es", std::nullopt, "419"}, "es_419", "Conexión"},
        {{"de", std::nullopt, "DE"}, "de_DE", "Connect"},
    };
    for (const Case& c : cases) {
        const AppLocalizations l10n = AppLocalizations::load(c.locale);
        // The default locale keeps the full loaded name, even where a shorter name or no catalogue
        // serves it.
        EXPECT_EQ(intl::defaultLocale(), QString::fromLatin1(c.name));
        EXPECT_EQ(l10n.simpleConnection(), QString::fromUtf8(c.connectText)) << c.name;
    }
}

TEST_F(L10n, GetLocaleForStringSplitsAtUnderscores) {
    EXPECT_EQ(getLocaleForString(QStringLiteral("zh_CN")),
              (Locale{"zh", std::nullopt, QStringLiteral("CN")}));
    EXPECT_EQ(getLocaleForString(QStringLiteral("en")), (Locale{"en", std::nullopt, std::nullopt}));
    EXPECT_EQ(getLocaleForString(QStringLiteral("zh_Hant_TW")),
              (Locale{"zh", QStringLiteral("Hant"), QStringLiteral("TW")}));
    EXPECT_EQ(getLocaleForString(QStringLiteral("a_b_c_d")), std::nullopt);
    EXPECT_EQ(getLocaleForString(std::nullopt), std::nullopt);
    // An empty text is still a text: it gives a locale with an empty language, unlike the missing
    // text above.
    EXPECT_EQ(getLocaleForString(QString())->languageCode, QString());
    // Support does not need a catalogue for the exact region: zh with TW is accepted although only
    // "zh_CN" is registered for Chinese.
    EXPECT_TRUE(AppLocalizations::isSupported({"zh", std::nullopt, QStringLiteral("TW")}));
    EXPECT_TRUE(AppLocalizations::isSupported({"en", std::nullopt, QStringLiteral("GB")}));
    EXPECT_FALSE(AppLocalizations::isSupported({"pt", std::nullopt, QStringLiteral("BR")}));
}

TEST_F(L10n, LookupsBeforeAnyLoadAndWithoutCatalogueGiveTheEnglishText) {
    const AppLocalizations english = loadName("en");
    // The object outlives the reset, so its accessors now run against the placeholder lookup and
    // have to use their built-in English text.
    intl::testing::resetFacility();
    EXPECT_EQ(english.connecting(), u"Connecting…");
    // Ten letters and one ellipsis character make 11; three separate dots would make 13.
    EXPECT_EQ(english.connecting().size(), 11);
    // Now the default locale is set but no catalogue serves it, the second way to reach the
    // English text.
    loadName("pt_BR");
    EXPECT_EQ(english.cancel(), u"Cancel");
    EXPECT_EQ(english.trafficTotal(QStringLiteral("3 GB")), u"Total 3 GB");
}

TEST_F(L10n, PluralAccessorsFallBackToEnglishFormsUnderTheCurrentRules) {
    const AppLocalizations l10n = loadName("pt_BR");  // no catalogue
    EXPECT_EQ(l10n.secondsCount(1), u"1 second");
    EXPECT_EQ(l10n.secondsCount(2), u"2 seconds");
    EXPECT_EQ(l10n.minutesAgoShort(1), u"1m ago");
    // The accessors take several number types as well as text; these calls cover size_t, a 64-bit
    // integer and a string that is inserted unchanged.
    EXPECT_EQ(l10n.daysAgoShort(std::size_t{3}), u"3d ago");
    EXPECT_EQ(l10n.aboutBuildVersion(std::int64_t{42}), u"Build 42");
    EXPECT_EQ(l10n.aboutBuildVersion(QStringLiteral("1.2")), u"Build 1.2");
    EXPECT_EQ(l10n.inviteDaysUnit(1), u"day");
    EXPECT_EQ(l10n.inviteDaysUnit(3), u"days");
    EXPECT_EQ(l10n.storeSubscriptionMonths(1), u"Pay once for 1 month");
    EXPECT_EQ(l10n.simplePlanExpiry(QStringLiteral("2026-01-31"), 3), u"2026-01-31 · 3 days left");
    // The same object is used on under English rules, where 0 falls into the "other" form and
    // gives the plural.
    loadName("en");
    EXPECT_EQ(l10n.secondsCount(0), u"0 seconds");
    // A real number keeps its decimal part in the text, so 1.0 is written "1.0" where the integer
    // 1 would be "1".
    EXPECT_EQ(l10n.yearsAgoShort(AppLocalizations::Number(1.0)), u"1.0y ago");
}

TEST_F(L10n, TheGlobalInstanceFollowsLanguageChanges) {
    loadName("en");
    // The reference is taken once and kept across the next load; the later checks show that its
    // accessors look texts up when called, not when the object was obtained.
    const AppLocalizations& global = currentAppLocalizations();
    EXPECT_EQ(global.simpleConnection(), u"Connect");
    loadName("fr");
    EXPECT_EQ(global.simpleConnection(), u"Connexion");
    EXPECT_EQ(global.storeSubscriptionMonths(1),
              currentAppLocalizations().storeSubscriptionMonths(1));
    loadName("es");
    EXPECT_EQ(currentAppLocalizations().simpleConnection(), u"Conexión");
}

TEST_F(L10n, DelayFailureAndValueLabels) {
    // The label functions read the current localizations, so this load also fixes the language of
    // all the checks below, not only of those given l10n.
    const AppLocalizations l10n = loadName("en");
    EXPECT_EQ(delayFailureText(-1, l10n), u"Timeout");
    EXPECT_EQ(delayFailureText(0, l10n), u"Failed");
    EXPECT_EQ(delayFailureText(-2, l10n), u"Failed");
    // One-time has no invitation wording and comes from the store labels, while month differs
    // between the two.
    EXPECT_EQ(PlatformPlanPeriodInviteL10n::inviteLabel(PlatformPlanPeriod::onetime), u"One-time");
    EXPECT_EQ(PlatformPlanPeriodInviteL10n::inviteLabel(PlatformPlanPeriod::month),
              u"monthly plan");
    EXPECT_EQ(PlatformPlanPeriodL10n::label(PlatformPlanPeriod::month), u"Monthly");
    EXPECT_EQ(SimpleModeL10n::simpleLabel(Mode::rule), u"Smart routing");
    EXPECT_EQ(ModeL10n::label(Mode::global), u"Global");
    EXPECT_EQ(PlatformSyncStepL10n::label(PlatformSyncStep::session), u"Restoring your sign-in…");
    EXPECT_EQ(LocaleL10n::label({"zh", std::nullopt, QStringLiteral("CN")}), u"Simplified Chinese");
    // Only exact names have a label, so a region variant of English shows its own name.
    EXPECT_EQ(LocaleL10n::label({"en", std::nullopt, QStringLiteral("US")}), u"en_US");
    EXPECT_EQ(PageLabelL10n::label(PageLabel::simpleLines), u"Locations");
    EXPECT_EQ(LaunchStepL10n::label(LaunchStep::core), u"Starting the core…");
    EXPECT_EQ(LineRegionL10n::label(LineRegion::europe), l10n.simpleRegionEurope());
}

TEST_F(L10n, DelegatesLoadThroughAppLocalizations) {
    const auto ui = AppUiLocalizationsDelegate().load({"fr", std::nullopt, "CA"});
    EXPECT_EQ(intl::defaultLocale(), u"fr_CA");
    // The nested load switches the current locale from fr_CA to fr. The same catalogue serves
    // both, so the comparison holds whichever side is evaluated first.
    EXPECT_EQ(ui->showLess(), loadName("fr").showLess());
    EXPECT_EQ(ui->showMore(), AppLocalizations::lastLoaded()->showMore());
    loadName("en");
    // The UI texts were loaded for French but read English now: they too follow the current locale
    // at the time of the call.
    EXPECT_EQ(ui->showLess(), u"Collapse");
    EXPECT_EQ(ui->noSearchResults(), u"No matching results");
    EXPECT_FALSE(AppLocalizationDelegate().shouldReload(AppLocalizationDelegate()));
    // One locale for each of the seven registered catalogues.
    EXPECT_EQ(AppLocalizationDelegate::supportedLocales().size(), 7u);
}

}  // namespace
}  // namespace velquin
