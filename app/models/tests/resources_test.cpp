/*
 * Covers the records behind stored resources: rule providers, icon sets, file details, dates and
 * scripts. The file tests work on real files in a temporary folder, and the script test points the
 * application's home there before it asks for a path. Its path, save and content calls are tasks,
 * which run only when the loop drives them.
 */
#include "app/models/resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/models/navigation.h"
#include "base/testing/scoped_temp_dir.h"

namespace velquin {
namespace {

TEST(StoredResources, RuleProviderFragmentsAndKeys) {
    ClashProvider p{.id = 7,
                    .label = "ads",
                    .url = "U",
                    .behavior = RuleProviderBehavior::domain,
                    .format = RuleProviderFormat::yaml};
    EXPECT_EQ(p.fileName(), "02df8fd63dfe9abfe8e944e98c705615");  // md5("7@U")
    EXPECT_EQ(p.updatingKey(), "rule_provider_7");
    // A domain list in yaml is compiled, so its definition must say mrs and not the source format.
    EXPECT_TRUE(p.isCompiled());
    EXPECT_EQ(p.definition("/x")["format"], "mrs");
    p.behavior = RuleProviderBehavior::classical;
    p.format = RuleProviderFormat::text;
    // Classical rules aren't compiled and keep their own format in the definition.
    EXPECT_FALSE(p.isCompiled());
    EXPECT_EQ(p.definition("/x"),
              Json::parse(R"({"type":"file","path":"/x","behavior":"classical","format":"text"})"));
    p.format = RuleProviderFormat::mrs;
    p.behavior = RuleProviderBehavior::ipcidr;
    // A source already in mrs needs no compiling, yet the definition still says mrs.
    EXPECT_FALSE(p.isCompiled());
    EXPECT_EQ(p.definition("/x")["format"], "mrs");
    EXPECT_FALSE(ClashProvider{}.isRemote());
}

TEST(StoredResources, IconSetParser) {
    // Of eight entries four remain. The bare number, the ftp URL, the URL without a host and the
    // repeated URL are skipped without failing the whole set.
    auto set = parseIconSet(R"({"name": " Set ", "icons": [1, {"url": "ftp://h/a.png"},
        {"url": "http:///a.png"}, {"url": "https://h/icons/Home.png"},
        {"url": "https://h/icons/Home.png", "name": "dup"}, {"url": "https://h/dir/sub/"},
        {"url": "https://h/x/..%2F..%2Fetc%2Fpasswd"}, {"url": "https://h/x/%2E%2E"}]})");
    ASSERT_EQ(set.icons.size(), 4u);
    EXPECT_EQ(set.name, "Set");
    // A missing name comes from the last path segment, ignoring a trailing slash. Escapes are
    // decoded first, so "..%2F..%2Fetc%2Fpasswd" gives only passwd and "%2E%2E" gives an empty
    // name.
    EXPECT_EQ(set.icons[0].name, "Home.png");
    EXPECT_EQ(set.icons[1].name, "sub");
    EXPECT_EQ(set.icons[2].name, "passwd");
    EXPECT_EQ(set.icons[3].name, "");
    // A set whose icons are all skipped is an error, just like a wrong JSON shape.
    EXPECT_THROW(parseIconSet(R"({"icons": [{"url": "ftp://h/a"}]})"), IconSetFormatError);
    EXPECT_THROW(parseIconSet("[]"), IconSetFormatError);
    EXPECT_THROW(parseIconSet(R"({"icons": {}})"), IconSetFormatError);
    EXPECT_EQ((IconSet{.icons = {{"a", "https://h/a"}}}).cover(), "https://h/a");
}

TEST(StoredResources, FileInfoAndDates) {
    const base::ScopedTempDir dir("velquin-resources");
    auto file = dir / "f";
    // The temporary stream closes at the end of this statement, so the three bytes are in the file
    // before its size is read.
    std::ofstream(file) << "abc";
    auto info = getFileInfo(file.string());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, 3);
    EXPECT_TRUE(info->lastModified);
    // A file time in 1970 is reported as no date, while the file's other details are still
    // returned. from_sys() is needed because the file clock may count from another epoch.
    std::filesystem::last_write_time(file,
                                     std::chrono::file_clock::from_sys(std::chrono::sys_seconds{
                                         std::chrono::sys_days{std::chrono::year{1970} / 6 / 1}}));
    EXPECT_FALSE(getFileInfo(file.string())->lastModified);
    EXPECT_FALSE(getFileInfo((dir / "missing").string()));

    // The value counts microseconds: 123000 past the second prints as .123, and 123456 needs all
    // six digits.
    EXPECT_EQ((DateTime{1714554187123000, true}).toIso8601(), "2024-05-01T09:03:07.123Z");
    EXPECT_EQ((DateTime{1714554187123456, true}).toIso8601(), "2024-05-01T09:03:07.123456Z");
}

TEST(IpQualityRecord, ReadWrite) {
    // The missing flags read as false and are written out, and 13335.0 is accepted as a whole
    // number.
    auto q = IpQuality::fromJson(
        Json::parse(R"({"ip": "1.1.1.1", "source": "ipinfo", "type": "hosting", "asn": 13335.0})"));
    EXPECT_FALSE(q.isTor);
    EXPECT_EQ(q.asn, 13335);
    EXPECT_EQ(q.toJson()["isAbuser"], false);
    EXPECT_EQ(IpQuality::fromJson(q.toJson()), q);
    EXPECT_THROW(IpQuality::fromJson(
                     Json::parse(R"({"ip": "1.1.1.1", "source": "ipinfo", "type": "cloud"})")),
                 JsonReadError);
    NavigationItem a{.modes = {NavigationItemMode::mobile, NavigationItemMode::desktop}};
    NavigationItem b{.modes = {NavigationItemMode::desktop, NavigationItemMode::mobile}};
    // The order of modes is part of equality.
    EXPECT_NE(a, b);
    // enumToString() puts the type's name in front, while enumWord() gives the value alone.
    EXPECT_EQ(enumToString(PlatformSyncStep::signIn), "PlatformSyncStep.signIn");
    EXPECT_EQ(enumWord(RequestFeed::live), "live");
}

}  // namespace
}  // namespace velquin

#include "app/common/util/path.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

TEST(StoredResources, ScriptFilesUnderTheHomeFolder) {
    const base::ScopedTempDir temp("velquin-script-home");
    const std::filesystem::path home = temp.path();
    // The captured path lives in the closure and not in the coroutine, so the closure has to
    // outlive its tasks; storing it in supportDirectory does that. rebind() comes after, once the
    // new folder is in place.
    AppPath::supportDirectory = [home]() -> base::Task<std::filesystem::path> { co_return home; };
    appPath().rebind();
    base::VirtualLoop loop;
    Script script{.id = 42, .label = "s"};
    EXPECT_EQ(loop.run(script.path()), (home / "scripts" / "42.js").string());
    // Before the first save there is no content, which is an empty result and not an error.
    EXPECT_FALSE(loop.run(script.content()));
    // The new update time is in the returned record, while script keeps its old one, so a caller
    // must go on with the result.
    Script saved = loop.run(script.save("main = 1"));
    EXPECT_NE(saved.lastUpdateTime, script.lastUpdateTime);
    EXPECT_EQ(loop.run(saved.content()), "main = 1");
    ClashProvider p{.id = 7, .url = "U"};
    EXPECT_EQ(loop.run(p.path()), (home / "providers" / "rules" / p.fileName()).string());
    EXPECT_EQ(loop.run(appPath().getProviderDirPath(123, "rules")),
              (home / "profiles" / "providers" / "123" / "rules").string());
    EXPECT_EQ(loop.run(appPath().sharedPreferencesPath()),
              (home / "shared_preferences.json").string());
}

}  // namespace
}  // namespace velquin
