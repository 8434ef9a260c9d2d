// The registry, locale verification, the composite lookup and plural selection.

#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"

#include "app/l10n/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velquin::intl {
namespace {

// Every test here works on process-wide state: the registered catalogues and the default locale.
// Both are reset around each test, so a test must load the catalogues it needs before it looks
// anything up. initializeMessages registers a catalogue, setDefaultLocale chooses which one later
// lookups read, and text() shows the outcome.
class Intl : public ::testing::Test {
protected:
    void SetUp() override {
        testing::resetFacility();
        testing::resetRegistry();
    }
    // Repeats the same resets so that the last test leaves no locale or catalogue behind for other
    // suites in the process.
    void TearDown() override { SetUp(); }

    // The fallback is a marker, so a result of "<default>" means that the lookup found no
    // catalogue or no such key.
    static QString text(std::string_view key, const MessageArgs& args = {}) {
        return message(QStringLiteral("<default>"), key, args);
    }
};

TEST_F(Intl, InitializeMessagesAcceptsANameWhenOneOfItsFormsIsACatalogue) {
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {"en", true},         {"en_US", true},      {"en-US", true},       {"en_GB", true},
        {"EN", true},         {"es_ES", true},      {"es_419", true},      {"es-419", true},
        {"fr_CA", true},      {"fr_FR", true},      {"ja_JP", true},       {"ko_KR", true},
        {"ru_RU", true},      {"zh_CN", true},      {"zh-CN", true},       {"zh_cn", true},
        {"zh_Hans_CN", true}, {"zh-Hans-CN", true}, {"zh", false},         {"zh_TW", false},
        {"zh_HK", false},     {"zh_Hans", false},   {"zh_Hant_TW", false}, {"pt", false},
        {"pt_BR", false},     {"de", false},        {"C", false},          {"", false},
    };
    // Nothing is reset between rows, so a refusal must hold whatever is already registered: zh_TW
    // stays refused although zh_CN was loaded a few rows earlier. Likewise en_US must still return
    // true after en has loaded.
    for (const Case& c : cases) {
        EXPECT_EQ(initializeMessages(QString::fromLatin1(c.name)), c.accepted) << c.name;
    }
}

TEST_F(Intl, ARefusedNameInstallsNothing) {
    EXPECT_FALSE(initializeMessages(QStringLiteral("pt_BR")));
    // A refusal must leave the composite lookup uninstalled too, not just an empty registry behind
    // it.
    EXPECT_FALSE(compositeLookupInstalled());
    EXPECT_EQ(text("about"), u"<default>");
}

TEST_F(Intl, LookupsFollowTheDefaultLocaleNotTheLastLoad) {
    ASSERT_TRUE(initializeMessages(QStringLiteral("en_US")));
    EXPECT_EQ(text("about"), u"About");  // the default locale reads as en_US
    ASSERT_TRUE(initializeMessages(QStringLiteral("fr")));
    // Loading fr only adds a catalogue; the default locale has not moved, so English still
    // answers.
    EXPECT_EQ(text("about"), u"About");
    setDefaultLocale(QStringLiteral("fr"));
    const QString french = text("simpleConnection");
    EXPECT_EQ(french, u"Connexion");
    EXPECT_FALSE(initializeMessages(QStringLiteral("zh_TW")));
    // The default locale can be set to a name that has no catalogue. Lookups then give the
    // caller's default text and borrow neither en nor fr, though both are loaded.
    setDefaultLocale(QStringLiteral("zh_TW"));
    EXPECT_EQ(text("simpleConnection"), u"<default>");
    // fr_CA has no catalogue of its own registered here, so the lookup reaches fr through the
    // short form.
    setDefaultLocale(QStringLiteral("fr_CA"));
    EXPECT_EQ(text("simpleConnection"), french);
    EXPECT_EQ(text("noSuchKey"), u"<default>");
}

TEST_F(Intl, RegisteringALocaleEmptiesACachedMiss) {
    ASSERT_TRUE(initializeMessages(QStringLiteral("en")));
    setDefaultLocale(QStringLiteral("fr"));
    EXPECT_EQ(text("simpleConnection"), u"<default>");  // caches "no catalogue" for fr
    // Registration has to drop the remembered miss for fr; otherwise the next lookup would keep
    // returning the default text.
    ASSERT_TRUE(initializeMessages(QStringLiteral("fr")));
    EXPECT_EQ(text("simpleConnection"), u"Connexion");
    ASSERT_TRUE(initializeMessages(QStringLiteral("fr")));  // again: nothing changes
    EXPECT_EQ(text("simpleConnection"), u"Connexion");
}

TEST_F(Intl, ZhHansCnIsServedByTheSimplifiedChineseCatalogue) {
    ASSERT_TRUE(initializeMessages(QStringLiteral("zh_Hans_CN")));
    setDefaultLocale(QStringLiteral("zh_Hans_CN"));
    EXPECT_EQ(text("about"), u"关于");
    // The catalogue is registered under its own name, zh_CN, although zh_Hans_CN was asked for.
    EXPECT_EQ(findExact(QStringLiteral("zh_CN"))->localeName(), u"zh_CN");
}

TEST_F(Intl, LocaleFormsKeepTheirOrderAndNoLibraryCanonicalisation) {
    // Canonicalising changes the separator and the region's case, so en-us becomes en_US, but it
    // keeps a script part and leaves the old code iw alone. Dropping the script is left to
    // languageAndRegionLocale.
    EXPECT_EQ(canonicalizedLocale(QStringLiteral("en-us")), u"en_US");
    EXPECT_EQ(canonicalizedLocale(QStringLiteral("es_419")), u"es_419");
    EXPECT_EQ(canonicalizedLocale(QStringLiteral("zh_Hans_CN")), u"zh_Hans_CN");
    EXPECT_EQ(canonicalizedLocale(QStringLiteral("iw")), u"iw");
    EXPECT_EQ(languageAndRegionLocale(QStringLiteral("zh_Hans_CN")), u"zh_CN");
    EXPECT_EQ(languageAndRegionLocale(QStringLiteral("zh-Hans-cn")), u"zh_CN");
    EXPECT_EQ(shortLocale(QStringLiteral("en_US")), u"en");
    EXPECT_EQ(shortLocale(QStringLiteral("EN")), u"en");
    EXPECT_EQ(shortLocale(QStringLiteral("fil_PH")), u"fil");

    // The predicate records each candidate and refuses it, which exposes the whole search order.
    // Repeats are expected: iw_il is tried three times and iw_IL twice. Once all fail, the last
    // callback supplies the result, here none.
    QStringList tried;
    const auto none = verifiedLocale(
        QStringLiteral("iw_il"),
        [&](const QString& n) {
            tried << n;
            return false;
        },
        [](const QString&) { return std::optional<QString>(); });
    EXPECT_FALSE(none);
    EXPECT_EQ(tried,
              (QStringList{"iw_il", "iw_IL", "iw_il", "iw", "iw_il", "he", "iw_IL", "fallback"}));
    // Only he is accepted, so the old code iw can succeed only through its swap to he.
    const auto swapped = verifiedLocale(
        QStringLiteral("iw"), [](const QString& n) { return n == u"he"; },
        [](const QString&) { return std::optional<QString>(); });
    EXPECT_EQ(swapped, u"he");
}

TEST_F(Intl, PluralSelectionUsesTheExactOneRuleThenTheDefaultLocalesRules) {
    struct Case {
        const char* locale;
        MessageArg count;
        const char* expected;
    };
    const PluralForms forms{QStringLiteral("one"), QStringLiteral("few"), QStringLiteral("many"),
                            QStringLiteral("other")};
    // A count equal to 1 takes the "one" form before any locale rule, which is why ja gives "one"
    // for 1 but "other" for 2. Otherwise the locale decides: ru gives "few" for 3, "many" for 5
    // and "one" for 21, while fr gives "one" for 0 and 1.5. tlh ends at "other".
    const Case cases[] = {
        {"en_US", std::int64_t{0}, "other"},
        {"en_US", std::int64_t{1}, "one"},
        {"en_US", std::int64_t{2}, "other"},
        {"en_US", 1.0, "one"},
        {"en_US", 1.5, "other"},
        {"fr", std::int64_t{0}, "one"},
        {"fr", 1.5, "one"},
        {"fr", std::int64_t{2}, "other"},
        {"ru", std::int64_t{3}, "few"},
        {"ru", std::int64_t{5}, "many"},
        {"ru", std::int64_t{21}, "one"},
        {"ja", std::int64_t{1}, "one"},
        {"ja", std::int64_t{2}, "other"},
        {"tlh", std::int64_t{2}, "other"},
        // "iw" has rules only through its swap to "he"; category two takes the few form.
        {"iw", std::int64_t{2}, "few"},
        {"iw_IL", std::int64_t{3}, "other"},
    };
    for (const Case& c : cases) {
        setDefaultLocale(QString::fromLatin1(c.locale));
        EXPECT_EQ(selectPlural(c.count, forms), QString::fromLatin1(c.expected))
            << c.locale << " " << argText(c.count).toStdString();
    }
    setDefaultLocale(QStringLiteral("ru"));
    // Russian puts 3 in the few category, but that form is absent here, so the choice falls back
    // to "other".
    EXPECT_EQ(selectPlural(std::int64_t{3}, PluralForms{QStringLiteral("one"), std::nullopt,
                                                        std::nullopt, QStringLiteral("other")}),
              u"other");
    // A count must be numeric: text is refused even when it holds digits.
    EXPECT_THROW(selectPlural(QStringLiteral("3"), forms), MessageTypeError);
}

TEST_F(Intl, EnglishMessageFunctionsInsertAndChooseAsWritten) {
    // The default locale is left as the reset made it, and it reaches the en catalogue through its
    // short form.
    ASSERT_TRUE(initializeMessages(QStringLiteral("en")));
    struct Case {
        const char* key;
        MessageArgs args;
        const char* expected;
    };
    // The rows cover both number formatting and reuse of arguments. A double 1.0 prints as "1" and
    // takes the singular, while 1.5 keeps its fraction and takes the plural. agentRulesWithdrawFee
    // inserts its first argument twice, and customIssueDialerLoop does the same with A.
    const Case cases[] = {
        {"yearsAgo", {std::int64_t{1}}, "1 year ago"},
        {"yearsAgo", {1.0}, "1 year ago"},
        {"yearsAgo", {std::int64_t{0}}, "0 years ago"},
        {"yearsAgo", {std::int64_t{2}}, "2 years ago"},
        {"yearsAgo", {1.5}, "1.5 years ago"},
        {"yearsAgoShort", {std::int64_t{1}}, "1y ago"},
        {"daysAgoShort", {std::int64_t{1}}, "1d ago"},
        {"accessControlSelectedCount", {std::int64_t{1}}, "1 selected"},
        {"inviteDaysUnit", {std::int64_t{1}}, "day"},
        {"inviteDaysUnit", {std::int64_t{7}}, "days"},
        {"lotteryPlusMinutes", {std::int64_t{5}}, "+5 minutes"},
        {"inviteRemind",
         {std::int64_t{1}, QStringLiteral("7 days")},
         "1 friend hasn’t ordered yet. Their first order gets 7 days."},
        {"inviteRemind",
         {std::int64_t{3}, QStringLiteral("7 days")},
         "3 friends haven’t ordered yet. Their first order gets 7 days."},
        {"storeSubscriptionMonths", {std::int64_t{6}}, "Pay once for 6 months"},
        {"agentRulesWithdrawFee",
         {QStringLiteral("¥100"), std::int64_t{2}, std::int64_t{1}},
         "Below ¥100 a 2 USDT fee applies, waived from ¥100; an address that never held USDT "
         "costs another 1 USDT;"},
        {"customIssueDialerLoop",
         {QStringLiteral("A"), QStringLiteral("B")},
         "A dials through B, which leads back to A, so the dial loops"},
        {"invitePosterHeadline",
         {QStringLiteral("7 days")},
         "I use Velquin VPN.\nHere’s 7 days free"},
        {"storeReplaceOrderConfirm",
         {QStringLiteral("A"), QStringLiteral("B")},
         "Cancel the unpaid order for “A”, then review the price and discounts for “B”."},
    };
    for (const Case& c : cases) {
        // The expected texts hold characters such as ¥ and curly quotes, so they must be decoded
        // as UTF-8; Latin-1 would garble them.
        EXPECT_EQ(text(c.key, c.args), QString::fromUtf8(c.expected)) << c.key;
    }
    // Wrong arguments throw instead of giving the default text, so a caller's mistake is not
    // mistaken for a missing message.
    EXPECT_THROW(text("yearsAgo", {QStringLiteral("3")}), MessageTypeError);
    EXPECT_THROW(text("yearsAgo", {}), MessageArgumentCountError);
}

}  // namespace
}  // namespace velquin::intl
