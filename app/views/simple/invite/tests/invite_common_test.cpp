// The text rules of the invitation views: durations, tiers, the poster's short link and file
// name, record times and initials, the reminder, the numbered rules and the intro's emphasis.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/views/simple/invite/invite_common.h"

namespace velquin {
namespace {

// The expected strings below are literal English, so the locale is fixed here and does not follow
// the machine's. The dereference needs "en" to parse.
AppLocalizations english() {
    return AppLocalizations::load(*getLocaleForString("en"));
}

// A non-zero multiple of 30 reads as months and everything else as days: 60 gives "2 months", 61
// stays "61 days". Zero is a multiple too but stays in days, and 365 is not rounded to a year.
TEST(InviteDuration, DaysUnlessWholeMonths) {
    const AppLocalizations l10n = english();
    struct Case {
        int64_t days;
        const char *text, *unit;
    } cases[] = {
        {0, "0 days", "days"},     {1, "1 day", "day"},        {29, "29 days", "days"},
        {30, "1 month", "month"},  {45, "45 days", "days"},    {60, "2 months", "months"},
        {61, "61 days", "days"},   {90, "3 months", "months"}, {360, "12 months", "months"},
        {365, "365 days", "days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(inviteDuration(l10n, c.days), QString::fromUtf8(c.text));
        EXPECT_EQ(inviteDurationUnit(l10n, c.days), QString::fromUtf8(c.unit));
    }
}

// Checks how rules are split into rows and which one is highlighted. The highlight needs at least
// two rules, goes to the most days, and on a tie to the earlier rule.
TEST(InviteTiers, RowsOfThreeAndTheBestOfTwoOrMore) {
    using P = PlatformPlanPeriod;
    auto overview = [](std::vector<PlatformInviteRule> rules) {
        PlatformInviteOverview o;
        o.rules = std::move(rules);
        return o;
    };
    struct Case {
        std::vector<PlatformInviteRule> rules;
        // Rows fill up to three before a new one starts, so four rules give 3 and 1, and six give
        // 3 and 3.
        std::vector<std::size_t> rowSizes;
        // An index into the flat rule list, not into a row. In the six-rule case indexes 3 and 4
        // both have 45 days, and 3 wins.
        std::optional<std::size_t> best;
    } cases[] = {
        {{}, {}, std::nullopt},
        {{{P::year, 90}}, {1}, std::nullopt},
        {{{P::month, 30}, {P::quarter, 90}}, {2}, 1},
        {{{P::quarter, 90}, {P::year, 90}}, {2}, 0},
        {{{P::month, 3}, {P::quarter, 10}, {P::halfYear, 20}, {P::year, 45}}, {3, 1}, 3},
        {{{P::month, 3},
          {P::quarter, 10},
          {P::halfYear, 20},
          {P::year, 45},
          {P::twoYear, 45},
          {P::threeYear, 5}},
         {3, 3},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules.size());
        std::vector<std::size_t> sizes;
        for (const auto& row : inviteTierRows(c.rules))
            sizes.push_back(row.size());
        EXPECT_EQ(sizes, c.rowSizes);
        EXPECT_EQ(inviteHighlightedTier(overview(c.rules)), c.best);
    }
    EXPECT_EQ(invitePeriodName(P::halfYear), QStringLiteral("halfYear"));
}

// Covers the texts that leave the app with a poster: the link printed on it, its file name and the
// message shared with it.
TEST(InvitePoster, ShortLinkFileNameAndShareText) {
    // The shown form keeps host and path, and drops the scheme, user info, port, query, fragment
    // and a closing slash. Input without a host, such as a bare code or a sentence, comes back
    // unchanged.
    struct Link {
        const char *link, *shown;
    } links[] = {
        {"https://velquin.example/register?code=DEMO42", "velquin.example/register"},
        {"https://velquin.example/", "velquin.example"},
        {"https://velquin.example", "velquin.example"},
        {"https://user:pw@velquin.example:8443/r/DEMO42#top", "velquin.example/r/DEMO42"},
        {"DEMO42", "DEMO42"},
        {"", ""},
        {"not a link at all", "not a link at all"},
    };
    for (const Link& l : links)
        EXPECT_EQ(inviteShortLink(QString::fromUtf8(l.link)), QString::fromUtf8(l.shown)) << l.link;

    // Path separators, characters reserved in file names and control characters each become one
    // underscore, so "../../etc/x" turns into ".._.._etc_x" and cannot name another directory.
    // Dots and non-ASCII letters stay, and an empty code still yields a name.
    struct Name {
        std::string code;
        const char* file;
    } names[] = {
        {"DEMO42", "velquin-invite-DEMO42.png"},
        {"", "velquin-invite-.png"},
        {"../../etc/x", "velquin-invite-.._.._etc_x.png"},
        {"a\\b:c*d?e\"f<g>h|i", "velquin-invite-a_b_c_d_e_f_g_h_i.png"},
        {std::string("a\nb\tc\x7f", 6), "velquin-invite-a_b_c_.png"},
        {"码42", "velquin-invite-码42.png"},
    };
    for (const Name& n : names)
        EXPECT_EQ(invitePosterFileName(n.code), QString::fromUtf8(n.file)) << n.code;

    const AppLocalizations l10n = english();
    PlatformInviteOverview o;
    o.code = "DEMO42";
    o.link = "https://v.example/r";
    EXPECT_EQ(
        inviteShareText(l10n, o),
        QStringLiteral("I use Velquin VPN. Sign up with my code DEMO42: https://v.example/r"));
    // The same overview is reused with a bonus. Thirty days pass through the duration rule and so
    // read as "1 month" inside the sentence.
    o.inviteeBonusDays = 30;
    EXPECT_EQ(inviteShareText(l10n, o),
              QStringLiteral("I use Velquin VPN. Sign up with my code DEMO42 and your first order "
                             "gets 1 month extra: https://v.example/r"));
}

TEST(InviteRecords, TimeTextInitialAndReminder) {
    // A fixed clock, since the format depends on the current year: a time in 2026 omits the year,
    // one in 2024 shows it, and a missing time gives an empty string.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    EXPECT_EQ(inviteTimeText(std::nullopt, now), QString());
    EXPECT_EQ(inviteTimeText(QDateTime(QDate(2026, 3, 4), QTime(5, 6)), now),
              QStringLiteral("03-04 05:06"));
    EXPECT_EQ(inviteTimeText(QDateTime(QDate(2024, 12, 31), QTime(23, 59)), now),
              QStringLiteral("2024-12-31 23:59"));

    // The initial is the first visible character in upper case, not the first code unit. The flag
    // takes four UTF-16 units, and cutting after one would leave half a surrogate pair. An empty
    // address gives a question mark.
    struct Initial {
        const char *email, *initial;
    } initials[] = {
        {"", "?"},
        {"friend@example.test", "F"},
        // A letter with a combining accent, and a flag of two code points.
        {"e\xCC\x81lise@example.test", "E\xCC\x81"},
        {"\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5@example.test", "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"},
    };
    for (const Initial& i : initials)
        EXPECT_EQ(inviteInitial(QString::fromUtf8(i.email)), QString::fromUtf8(i.initial))
            << i.email;

    const AppLocalizations l10n = english();
    // One friend and several friends take different sentences, so both plural forms are pinned.
    EXPECT_EQ(l10n.inviteRemind(1, inviteDuration(l10n, 7)),
              QStringLiteral("1 friend hasn’t ordered yet. Their first order gets 7 days."));
    EXPECT_EQ(l10n.inviteRemind(3, inviteDuration(l10n, 7)),
              QStringLiteral("3 friends haven’t ordered yet. Their first order gets 7 days."));
}

// Checks the list of rules with and without a bonus, then how the intro is split around the code.
TEST(InviteRules, NumberedRulesAndTheCodesFirstPlaceEmphasised) {
    const AppLocalizations l10n = english();
    const std::vector<QString> plain = inviteRuleTexts(l10n, 0);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain.front(), l10n.inviteRuleAuto());
    EXPECT_EQ(plain.back(), l10n.inviteRuleSelf());
    // A bonus adds one rule at the front and leaves the other four in their order, which the
    // comparison from the second element on confirms.
    const std::vector<QString> bonus = inviteRuleTexts(l10n, 7);
    ASSERT_EQ(bonus.size(), 5u);
    EXPECT_EQ(bonus[0],
              QStringLiteral("Your friend’s first order earns them a 7 days welcome gift"));
    EXPECT_EQ(std::vector<QString>(bonus.begin() + 1, bonus.end()), plain);

    engine::TextStyle normal, strong;
    // The weight alone sets this style apart from the normal one, so comparing a piece with it
    // tells whether the piece is emphasised.
    strong.fontWeight = engine::FontWeight::w600;
    // Only the first occurrence is split out, so the second AB stays inside the plain tail. A code
    // at the very start leaves no empty piece before it. An empty code, which a plain search would
    // find at position 0, must count as not found.
    struct Case {
        QString intro, code;
        std::vector<QString> parts;  // the pieces, the code's one emphasised
        int emphasised;              // its index, -1 for none
    } cases[] = {
        {QStringLiteral("Use AB here and AB there"),
         QStringLiteral("AB"),
         {QStringLiteral("Use "), QStringLiteral("AB"), QStringLiteral(" here and AB there")},
         1},
        {QStringLiteral("AB first"),
         QStringLiteral("AB"),
         {QStringLiteral("AB"), QStringLiteral(" first")},
         0},
        {QStringLiteral("no code here"), QStringLiteral(""), {QStringLiteral("no code here")}, -1},
        {QStringLiteral("no code here"),
         QStringLiteral("XY"),
         {QStringLiteral("no code here")},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intro.toStdString());
        const engine::TextSpan span = inviteRulesIntroSpan(c.intro, c.code, normal, strong);
        EXPECT_EQ(span.toPlainText(), c.intro);
        // Stops the test on a wrong count, because the loop below indexes the children by the
        // expected parts.
        ASSERT_EQ(span.children.size(), c.parts.size());
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(span.children[i].text, c.parts[i]);
            // With -1 no index matches, so every piece has to be in the normal style.
            EXPECT_EQ(span.children[i].style == strong, int(i) == c.emphasised);
        }
    }
}

}  // namespace
}  // namespace velquin
