/*
 * Pins down how changelog text is read: the ordering of versions, the bullets of a release body,
 * the JSON changelog embedded in it, and the text form of one exception. Release bodies are built
 * in memory, and a recording log sink lets the failure cases check the warnings as well as the
 * results.
 */
#include "app/common/changelog.h"

#include <gtest/gtest.h>

#include "base/log.h"

namespace {

using velquin::compareVersions;

TEST(CompareVersions, Table) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.10.0", "1.9.9", 1},
        {"2", "1.99.99", 1},
        {"1.2.3", "1.2.3-beta", 1},
        {"1.2.3-alpha", "1.2.3-beta", -1},
        {"1.2.3-beta.2", "1.2.3-beta.11", -1},
        {"1.2.3-1", "1.2.3-alpha", -1},
        {"1.2.3-beta", "1.2.3-beta.1", -1},
        {"1.2.3-beta", "1.2.3-beta", 0},
        {"1.2.3+5", "1.2.3+4", 1},
        {"1.2.3+5", "1.2.3", 1},
        {"1.2.3-rc+9", "1.2.3+1", -1},
        {"1.2.3-rc+9", "1.2.3-rc+10", -1},
        {"1.2.3.9", "1.2.3", 0},     // further pieces are ignored
        {"1.2.3-+4", "1.2.3+4", 0},  // a dash right before "+" starts no pre-release
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // The swapped pair must give the exact opposite, so a result of 2 or a one-sided rule
        // fails.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(CompareVersions, NonIntegerPiecesAreFormatErrors) {
    EXPECT_THROW(compareVersions("1.x", "1.0"), std::invalid_argument);
    EXPECT_THROW(compareVersions("1.0+abc", "1.0"), std::invalid_argument);
    EXPECT_THROW(compareVersions("", "1.0"), std::invalid_argument);
}

// Mixes real bullets with near misses: a dash without a blank and a dash with nothing after it
// yield nothing, while leading tabs or spaces, trailing blanks and a CRLF ending are stripped.
const char* kBody =
    "- before the notes\n"
    "<!-- brantel:changelog:begin -->\n"
    "## Changes\n"
    "-word without blank\n"
    "-   \n"
    "\t- Fixed crash  \n"
    "  - Faster start\r\n"
    "<!-- brantel:changelog:end -->\n"
    "- after the notes\n";

TEST(ReleaseNotes, BulletsComeFromTheScopedNotesOnly) {
    EXPECT_EQ(velquin::parseReleaseBody(QString(kBody)),
              (std::vector<QString>{"Fixed crash", "Faster start"}));
    // Without an end marker the notes run to the end of the text; with no marker at all, the whole
    // text counts.
    QString noEnd = "- a\n<!-- brantel:changelog:begin -->\n- b\n- c";
    EXPECT_EQ(velquin::parseReleaseBody(noEnd), (std::vector<QString>{"b", "c"}));
    EXPECT_EQ(velquin::parseReleaseBody(QString("- x\n- y")), (std::vector<QString>{"x", "y"}));
    EXPECT_TRUE(velquin::parseReleaseBody(std::nullopt).empty());
}

// The bullet after the JSON comment lets a test see that parseReleaseBody still reads the plain
// notes.
QString withJson(const std::string& json) {
    return QString::fromStdString("notes\n<!-- brantel:changelog:json\n" + json + "\n-->\n- x");
}

TEST(ReleaseNotes, EmbeddedChangelogOfSchema2) {
    // A fractional 2.7 passes as schema 2, and fields such as date or text may be missing. The
    // result is 1.4.0, the first version listed.
    auto v = velquin::parseReleaseChangelog(withJson(R"({"schemaVersion": 2.7, "versions": [
        {"version": "1.4.0", "tag": "v1.4.0", "groups": [
            {"type": "feat", "entries": [{"id": "a1", "scope": "ui", "text": "New tray"}]},
            {"type": "chore", "entries": [{"id": "c1"}]},
            {"type": "fix", "entries": []},
            {"type": "breaking", "entries": [{"id": "b1", "scope": null}]}]},
        {"version": "1.3.0", "tag": "v1.3.0"}]})"));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->version, "1.4.0");
    EXPECT_EQ(v->date, "");
    EXPECT_FALSE(v->prerelease);
    ASSERT_EQ(v->groups.size(), 4u);
    EXPECT_EQ(v->groups[1].type, velquin::ChangelogType::unknown);
    // The unknown chore group and the empty fix group drop out, which moves breaking from index 3
    // to 1.
    auto visible = v->visibleGroups();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].type, velquin::ChangelogType::feat);
    EXPECT_EQ(visible[1].type, velquin::ChangelogType::breaking);
    EXPECT_EQ(visible[0].entries[0].scope, QString("ui"));
    EXPECT_EQ(visible[1].entries[0].scope, std::nullopt);
    // Round trip through the written form.
    EXPECT_EQ(velquin::changelogVersionFromJson(velquin::toJson(*v)), *v);
    EXPECT_EQ(velquin::toString(visible[1]),
              "ChangelogGroup(type: ChangelogType.breaking, entries: [ChangelogEntry(id: b1, "
              "scope: null, text: )])");
}

TEST(ReleaseNotes, UnsupportedOrBrokenChangelogsYieldNothingWithAWarning) {
    base::RecordingLogSink logs;
    EXPECT_EQ(velquin::parseReleaseChangelog(withJson(R"({"schemaVersion": 1, "versions": []})")),
              std::nullopt);
    EXPECT_TRUE(logs.contains("[APP] changelog schema 1 is not supported"));
    EXPECT_EQ(velquin::parseReleaseBody(withJson(R"({"schemaVersion": 1})")),
              std::vector<QString>{"x"});
    EXPECT_EQ(velquin::parseReleaseChangelog(withJson(R"({"schemaVersion": 2})")), std::nullopt);

    // Cleared so that the next check cannot be met by an earlier message.
    logs.clear();
    EXPECT_EQ(velquin::parseReleaseChangelog(withJson("{broken")), std::nullopt);
    EXPECT_TRUE(logs.contains("[APP] changelog decode failed "));
    logs.clear();
    // A version entry without its version field is a decode failure, not an entry with an empty
    // version.
    EXPECT_EQ(velquin::parseReleaseChangelog(
                  withJson(R"({"schemaVersion": 2, "versions": [{"tag": "v1"}]})")),
              std::nullopt);
    EXPECT_TRUE(logs.contains("changelog decode failed"));
    EXPECT_EQ(velquin::parseReleaseChangelog(withJson("[1]")), std::nullopt);
    EXPECT_EQ(velquin::parseReleaseChangelog(QString("<!-- brantel:changelog:json {}")),
              std::nullopt);
    EXPECT_EQ(velquin::parseReleaseChangelog(std::nullopt), std::nullopt);
}

TEST(ReleaseNotVerified, TextForm) {
    velquin::ReleaseNotVerifiedException e("Velquin-1.4.0-setup.exe");
    EXPECT_STREQ(e.what(), "ReleaseNotVerifiedException: Velquin-1.4.0-setup.exe");
}

}  // namespace
