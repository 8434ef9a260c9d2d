// The sign-in form's rules: e-mail suggestions, the wide layout's breakpoint, the device-limit
// need and the minimum time of a submission.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/view_pieces/platform_auth_form.h"
#include "app/view_pieces/platform_login_limit.h"
#include "base/delay.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

// "a|b|@d" for two saved e-mails and one completion with its label.
QString shown(const std::vector<PlatformEmailSuggestion>& list) {
    QStringList out;
    for (const auto& s : list)
        out << (s.domainLabel ? s.email + QStringLiteral("(") + *s.domainLabel + QStringLiteral(")")
                              : s.email);
    return out.join(QLatin1Char('|'));
}

QString domainsOf(const QString& name) {
    QStringList out;
    for (const QString& d : platformMailDomains())
        out << name + QLatin1Char('@') + d + QStringLiteral("(@") + d + QStringLiteral(")");
    return out.join(QLatin1Char('|'));
}

TEST(PlatformEmailSuggestionsTest, HistoryFirstThenDomainCompletions) {
    const std::vector<QString> history{q("Ann@Example.org"), q("bob@gmail.com"),
                                       q("ann@example.org"), q("carl@qq.com")};
    struct Case {
        const char* typed;
        QString expected;
    };
    const Case cases[] = {
        // Nothing typed: the whole history, duplicates by letter case once.
        {"", q("Ann@Example.org|bob@gmail.com|carl@qq.com")},
        // The newest e-mail (any case, blanks around) offers every saved one.
        {"  ANN@example.ORG ", q("Ann@Example.org|bob@gmail.com|carl@qq.com")},
        // A name: the saved e-mails containing it, then every domain.
        {"bo", q("bob@gmail.com|") + domainsOf(q("bo"))},
        // A typed domain part keeps the domains that begin with it, in any case.
        {"bob@G", q("bob@gmail.com")},
        {"zed@Q", q("zed@qq.com(@qq.com)")},
        {"zed@1", q("zed@163.com(@163.com)|zed@126.com(@126.com)")},
        // A completion equal to the typed text is left out.
        {"zed@qq.com", q("")},
        // A saved address and a completion of the same address: once, as the saved one.
        {"carl@qq", q("carl@qq.com")},
        // No completion with two "@", nothing before it, or a blank inside.
        {"a@b@c", q("")},
        {"@gm", q("bob@gmail.com")},
        {"an n", q("")},
        {"zed@nowhere", q("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(platformEmailSuggestions(q(c.typed), history)).toStdString(),
                  c.expected.toStdString())
            << c.typed;
    EXPECT_EQ(platformMailDomains().size(), 11u);
    EXPECT_EQ(shown(platformEmailSuggestions(q("x"), {})), domainsOf(q("x")));
}

TEST(PlatformAuthLayoutTest, WideFromEightHundredTwentyPerTextScale) {
    struct Case {
        double width, scale;
        bool wide;
    };
    const Case cases[] = {{800, 1, false}, {819.9, 1, false}, {820, 1, true},     {1280, 1, true},
                          {1640, 2, true}, {1600, 2, false},  {1000, 1.25, false}};
    for (const Case& c : cases)
        EXPECT_EQ(platformAuthLayoutWide(c.width, c.scale), c.wide) << c.width << " @" << c.scale;
}

TEST(PlatformLoginLimitTest, NeedIsWhatMustLeaveBeforeThisDeviceFits) {
    struct Case {
        int64_t limit, used;
        bool unlimited;
        int64_t need;
    };
    const Case cases[] = {
        {3, 3, false, 1}, {3, 2, false, 0}, {2, 2, false, 1},  {1, 4, false, 4},
        {5, 9, true, 0},  {0, 0, false, 1}, {-3, 1, false, 2}, {9, 0, false, 0},
    };
    for (const Case& c : cases) {
        PlatformLoginLimit limit;
        limit.limit = c.limit;
        limit.used = c.used;
        limit.summary.unlimited = c.unlimited;
        EXPECT_EQ(platformLoginLimitNeed(limit), c.need) << c.limit << "/" << c.used;
    }
}

TEST(RunAuthSubmissionTest, AnErrorArrivesOnlyAfterTheMinimum) {
    base::VirtualLoop loop;
    struct Case {
        const char* name;
        int actionMs;
        bool fails;
        int64_t doneAt;
    };
    const Case cases[] = {
        {"fails at once", 0, true, 1500},
        {"succeeds at once", 0, false, 1500},
        {"slower than the minimum", 4000, false, 4000},
        {"fails after the minimum", 2500, true, 2500},
    };
    for (const Case& c : cases) {
        const auto start = loop.elapsed();
        bool started = false;
        auto action = [&started, c]() -> base::Task<void> {
            started = true;
            if (c.actionMs > 0)
                co_await base::delay(base::Millis(c.actionMs));
            if (c.fails)
                throw std::runtime_error("refused");
        };
        base::Task<void> run = runAuthSubmission(nullptr, action);
        EXPECT_TRUE(started) << c.name;
        bool threw = false;
        try {
            loop.run(run);
        } catch (const std::runtime_error& e) {
            threw = std::string(e.what()) == "refused";
        }
        EXPECT_EQ(threw, c.fails) << c.name;
        EXPECT_EQ((loop.elapsed() - start).count(), c.doneAt) << c.name;
    }
}

}  // namespace
}  // namespace velquin
