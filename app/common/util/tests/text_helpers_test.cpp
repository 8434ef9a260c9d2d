/*
 * Checks small helpers for links, labels, embedded images, numbers, dates, lists and search,
 * mostly by comparing fixed inputs with expected texts. Most need no set-up. The exceptions are
 * the relative times, which run on a virtual clock, the text direction test, which lays out a real
 * line and needs a GUI application, and the base64 check, which reads the log.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QTextLayout>
#include <set>

#include "app/common/util/datetime.h"
#include "app/common/util/list.h"
#include "app/common/util/num.h"
#include "app/common/util/search.h"
#include "app/common/util/string.h"
#include "app/common/util/unique_label.h"
#include "base/log.h"
#include "base/virtual_loop.h"

using namespace std::chrono_literals;

namespace {

TEST(WebUri, BareAtInPasswordAndRejectedLinks) {
    // The last @ before the host ends the user info, so the one inside the password is data and is
    // stored as %40.
    auto url = velquin::webUri("https://user:p@ss@example.com:8443/sub?x=1");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->password(QUrl::FullyEncoded), "p%40ss");
    EXPECT_EQ(url->password(), "p@ss");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_TRUE(velquin::webUri("HTTP://Example.com/a").has_value());
    EXPECT_TRUE(velquin::webUri("ftp://files.example.com").has_value());
    // A link needs a web scheme and a host: vless is refused for its scheme, and the next one for
    // its empty host.
    EXPECT_FALSE(velquin::webUri("vless://id@host:443").has_value());
    EXPECT_FALSE(velquin::webUri("https:///path").has_value());
    EXPECT_FALSE(velquin::webUri("not a link").has_value());
    // The helper also refuses empty user info and text without a scheme.
    EXPECT_FALSE(velquin::parseWithBareAtInUserInfo("https://@host/").has_value());
    EXPECT_FALSE(velquin::parseWithBareAtInUserInfo("no-scheme@host").has_value());
}

TEST(Labels, TakeFirstValidAndTake) {
    // Blank and absent entries are skipped, and the first label with content is returned trimmed.
    EXPECT_EQ(velquin::takeFirstValid(QString("  "), {std::nullopt, QString("  "), QString(" x ")}),
              "x");
    EXPECT_EQ(velquin::takeFirstValid(std::nullopt, {std::nullopt}), "");
    EXPECT_EQ(velquin::takeFirstValid(QString(" own "), {QString("other")}), "own");
    EXPECT_EQ(velquin::take("abcdef", 3), "abc");
    EXPECT_EQ(velquin::take("ab", 3), "ab");
}

TEST(Labels, UniqueLabelFor) {
    std::set<std::string> taken{"Work", "Home (2)", "Sub"};
    auto isTaken = [&](const std::string& l) { return taken.count(l) != 0; };
    // A taken label gets (1) without a space. One that already ends in a number has that number
    // raised and keeps its spacing, so Home (2) becomes Home (3).
    EXPECT_EQ(velquin::uniqueLabelFor("Work", "", isTaken), "Work(1)");
    EXPECT_EQ(velquin::uniqueLabelFor("Home (2)", "", isTaken), "Home (3)");
    // A blank label gives way to the fallback, which is taken here and gets a number as well.
    EXPECT_EQ(velquin::uniqueLabelFor("  ", "Sub", isTaken), "Sub(1)");
    EXPECT_EQ(velquin::uniqueLabelFor(" Free ", "", isTaken), "Free");
    EXPECT_EQ(velquin::uniqueLabelFor(" ", " ", isTaken), "");
    // With (1) taken too, the search goes on to (2).
    taken.insert("Work(1)");
    EXPECT_EQ(velquin::uniqueLabelFor("Work", "", isTaken), "Work(2)");

    std::string longLabel(70, 'x');
    std::string cut(64, 'x');
    EXPECT_EQ(velquin::uniqueLabelFor(longLabel, "", isTaken), cut);
    taken.insert(cut);
    // The suffix counts towards the limit of 64: the label is cut to 61 characters to make room
    // for the three of (1).
    EXPECT_EQ(velquin::uniqueLabelFor(longLabel, "", isTaken), std::string(61, 'x') + "(1)");

    // 64 code units would end inside the emoji's surrogate pair: the cut keeps it whole.
    std::string emoji = "\xF0\x9F\x98\x80";
    // The limit counts UTF-16 units although the label is UTF-8. The emoji takes two, so 63 + 2 =
    // 65 is one too many and the whole emoji goes.
    EXPECT_EQ(velquin::uniqueLabelFor(std::string(63, 'a') + emoji, "", isTaken),
              std::string(63, 'a'));
}

// A name with a right-to-left override, in a line with other text: isolated, it turns only
// itself around; the words after it still read left to right, after it.
TEST(Labels, AnIsolatedNameKeepsItsOverrideToItself) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Text layout needs fonts, which Qt provides only while a QGuiApplication exists. It keeps
    // references to argc and argv, so both are locals that outlive it.
    QGuiApplication app(argc, argv);
    for (bool isolate : {false, true}) {
        SCOPED_TRACE(isolate ? "isolated" : "plain");
        const QString plan = QString::fromUtf16(u"\u202EEvil plan");
        const QString row =
            (isolate ? velquin::isolatedText(plan) : plan) + QStringLiteral(" · Monthly");
        QTextLayout layout(row);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough for the whole row to stay on one line, so that x positions can be compared.
        line.setLineWidth(10000);
        layout.endLayout();
        const int m = static_cast<int>(row.indexOf(QStringLiteral("Monthly")));
        const qreal first = line.cursorToX(m);
        // Index 6 is the y of Monthly. If its x is greater than that of the M, the word reads left
        // to right.
        const qreal last = line.cursorToX(m + 6);
        const qreal nameStart = line.cursorToX(static_cast<int>(row.indexOf(u'E')));
        // Without isolation the override runs on to the end of the row and turns Monthly around
        // too, so the comparison is expected to be false in that case.
        EXPECT_EQ(first < last, isolate) << "'Monthly' reads left to right";
        if (isolate) {
            EXPECT_LT(nameStart, first) << "the name stays before the period";
        }
    }
}

TEST(Content, SvgBase64AndMd5) {
    EXPECT_FALSE(velquin::isSvg("data:image/png;base64,AAAA"));
    // A data link is judged by its media type and a web link by the ending of its path, whatever
    // its case and without the query.
    EXPECT_TRUE(velquin::isSvg("data:image/svg+xml;utf8,<svg/>"));
    EXPECT_TRUE(velquin::isSvg("https://cdn.example.com/icons/Flag.SVG?v=2"));
    EXPECT_FALSE(velquin::isSvg("https://cdn.example.com/flag.png"));

    // Decoding starts after the base64 marker and stops at the line break, so the second line does
    // not spoil the data.
    EXPECT_EQ(velquin::getBase64("data:image/png;base64,aGVsbG8=\nnext line"), QByteArray("hello"));
    EXPECT_EQ(velquin::getBase64("no marker"), std::nullopt);
    EXPECT_EQ(velquin::getBase64("base64,"), std::nullopt);
    base::RecordingLogSink logs;
    // Malformed data gives nothing, like a missing marker, but is also logged.
    EXPECT_EQ(velquin::getBase64("base64,@@@"), std::nullopt);
    EXPECT_TRUE(logs.contains("invalid base64 data "));

    EXPECT_EQ(velquin::toMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
    // UTF-8 bytes: "é" is two bytes.
    EXPECT_EQ(velquin::toMd5(QString::fromUtf8("\xc3\xa9")), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    EXPECT_EQ(velquin::toMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Secret, SixteenCharactersFromTheAlphabet) {
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        QString s = velquin::generateRandomSecret();
        ASSERT_EQ(s.size(), 16);
        for (QChar c : s) {
            ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        seen.insert(s);
    }
    // With 62 characters in 16 places a chance repeat in 50 draws is practically impossible, so a
    // duplicate would mean a broken generator.
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(velquin::ua("1.4.0"), "Meta/1.19.33 Velquin/v1.4.0 Platform/windows");
}

TEST(Numbers, FixedAndTraffic) {
    EXPECT_EQ(velquin::fixed(2.0), "2");
    EXPECT_EQ(velquin::fixed(1.5), "1.5");
    // Rounded to one decimal this is 1024.0, and a zero after the point is dropped.
    EXPECT_EQ(velquin::fixed(1024.04), "1024");
    struct Case {
        double bytes;
        const char* value;
        const char* unit;
    } cases[] = {{0, "0", "B"},        {1023, "1023", "B"},
                 {1024, "1", "KB"},    {1536, "1.5", "KB"},
                 {1048576, "1", "MB"}, {1024.0 * 1024 * 1024 * 1024 * 2048, "2048", "TB"}};
    // Each unit is 1024 of the one before: 1023 stays in B and 1536 / 1024 gives 1.5 KB. TB is the
    // last unit, so 2048 TB is not converted further.
    for (const auto& c : cases) {
        EXPECT_EQ(velquin::traffic(c.bytes), (velquin::TrafficAmount{c.value, c.unit})) << c.bytes;
    }
}

TEST(Times, ShowAndAges) {
    // The loop also supplies the wall clock the helpers read. Without it the ages would be
    // measured from the real time and the texts would not match.
    base::VirtualLoop loop;
    const int64_t now = base::VirtualLoop::kDefaultWallStart;
    auto ago = [&](int64_t ms) { return QDateTime::fromMSecsSinceEpoch(now - ms); };
    struct Case {
        int64_t ms;
        const char* text;
    } cases[] = {{59'000, "Just now"},           {60'000, "1m ago"},
                 {59 * 60'000, "59m ago"},       {61 * 60'000, "1h ago"},
                 {86'400'000LL, "1d ago"},       {29 * 86'400'000LL, "29d ago"},
                 {30 * 86'400'000LL, "1mo ago"}, {364 * 86'400'000LL, "12mo ago"},
                 {365 * 86'400'000LL, "1y ago"}};
    // The cases sit at the edges of the steps. A month is 30 days and a year 365, so 364 days give
    // 364 / 30 = 12 whole months, and one day more gives 1y.
    for (const auto& c : cases) {
        EXPECT_EQ(velquin::getLastUpdateTimeDesc(ago(c.ms)), c.text) << c.ms;
    }
    // Time zero means that no update time is known, not an update in 1970.
    EXPECT_EQ(velquin::getLastUpdateTimeDesc(QDateTime::fromMSecsSinceEpoch(0)), "Unknown");
    EXPECT_TRUE(velquin::isBeforeNow(ago(1)));
    // The comparison is strict: the present moment is not before now.
    EXPECT_FALSE(velquin::isBeforeNow(ago(0)));

    QDateTime local(QDate(2024, 5, 1), QTime(9, 3, 7));
    EXPECT_EQ(velquin::show(local), "2024-05-01");
    EXPECT_EQ(velquin::showFull(local), "2024-05-01 09:03:07");

    // Overrides a single text, which is enough to show that the wording comes from the object
    // passed in.
    struct German : velquin::RelativeTimeTexts {
        QString justNow() const override { return "Gerade eben"; }
    } german;
    EXPECT_EQ(velquin::getLastUpdateTimeDesc(ago(1000), german), "Gerade eben");
}

TEST(Lists, TruncateCopyAndPutSafeLast) {
    std::vector<int> l{1, 2, 3, 4};
    // The limit keeps the end of the list and drops the oldest entries, while a limit of 0 below
    // changes nothing.
    velquin::truncate(l, 2);
    EXPECT_EQ(l, (std::vector<int>{3, 4}));
    velquin::truncate(l, 0);
    EXPECT_EQ(l.size(), 2u);
    const std::vector<int> src{1, 2, 3};
    // A matching element is replaced where it stands. If nothing matches, the new value goes to
    // the front, as in the next check.
    EXPECT_EQ(velquin::copyAndPut(src, 20, [](int v) { return v == 2; }),
              (std::vector<int>{1, 20, 3}));
    EXPECT_EQ(velquin::copyAndPut(src, 9, [](int v) { return v > 5; }),
              (std::vector<int>{9, 1, 2, 3}));
    EXPECT_EQ(src, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(velquin::safeLast(std::vector<int>{}, -1), -1);
    EXPECT_EQ(velquin::safeLast(src, -1), 3);
}

TEST(Search, TermsMatchAnywhereInAnyOrder) {
    velquin::SearchQuery q("  Hong \t  KONG  ");
    // Terms are split at whitespace, tabs included, and lower-cased.
    EXPECT_EQ(q.terms(), (QStringList{"hong", "kong"}));
    EXPECT_TRUE(q.isNotEmpty());
    EXPECT_TRUE(q.matches({std::nullopt, QString("HK"), QString("Hong Kong 01")}));
    // Each term only has to occur somewhere in the text, so one word can satisfy both.
    EXPECT_TRUE(q.matches({QString("Hongkong")}));
    EXPECT_FALSE(q.matches({QString("Kowloon")}));
    // Fields are joined by a line break. A term contains no whitespace, so it cannot match across
    // the border of two fields.
    EXPECT_EQ(velquin::SearchQuery::textOf({QString("A"), std::nullopt, QString("B")}), "a\nb");

    velquin::SearchQuery empty("   ");
    EXPECT_FALSE(empty.isNotEmpty());
    // A query without terms matches even when there are no fields, so an empty search box hides
    // nothing.
    EXPECT_TRUE(empty.matches({}));

    std::vector<QString> names{"Tokyo 1", "Hong Kong 2", "hongkong-3", "Osaka"};
    auto fields = [](const QString& n) { return std::vector<std::optional<QString>>{n}; };
    std::vector<QString> hits;
    for (const auto& n : velquin::whereMatches(names, q, fields)) {
        hits.push_back(n);
    }
    EXPECT_EQ(hits, (std::vector<QString>{"Hong Kong 2", "hongkong-3"}));
    size_t all = 0;
    for ([[maybe_unused]] const auto& n : velquin::whereMatches(names, empty, fields)) {
        ++all;
    }
    EXPECT_EQ(all, names.size());
}

}  // namespace
