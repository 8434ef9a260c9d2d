/*
 * Covers the parsing of the subscription traffic header, the installing and downloading of profile
 * files, and the choice of unique labels. ProfileFileTest redirects the app's paths to a temporary
 * folder, replaces the network with a canned response, and runs the coroutines on a virtual loop.
 * Its validators record the file content they are given, so a test can tell which installs reached
 * validation and what was in the file then.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/common/net/downloads.h"
#include "app/common/platform_api_exception.h"
#include "app/common/platform_subscription.h"
#include "app/common/profile_ext.h"
#include "app/common/util/path.h"
#include "base/completer.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

TEST(SubscriptionHeader, ParsesTrafficAndExpiry) {
    struct Case {
        std::optional<std::string> header;
        SubscriptionInfo want;
    };
    // The rows fix these rules: names ignore case and surrounding spaces, the last duplicate wins,
    // and junk or unknown names are skipped. Fractions are cut toward zero (2.9 gives 2, -2.7
    // gives -2), while 0x10 gives 16 and 1e3 gives 1000. Empty, non-numeric, NaN and infinite
    // values count as 0.
    for (const auto& c : std::vector<Case>{
             {std::nullopt, {0, 0, 0, 0}},
             {"upload=100; Download = 2.9; total=1000; expire=", {100, 2, 1000, 0}},
             {"upload=0x10;download=-3;total=1e3;expire=abc", {16, -3, 1000, 0}},
             {"upload=1;upload=5;junk;other=7;total=NaN;expire=Infinity", {5, 0, 0, 0}},
             {"  TOTAL =  -2.7 ", {0, 0, -2, 0}},
         }) {
        EXPECT_EQ(subscriptionInfoFormHString(c.header), c.want) << c.header.value_or("none");
    }
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// With the error code, a missing folder gives an empty list instead of an exception. Directory
// order is unspecified, so the names are sorted for exact comparison.
std::vector<std::string> folderNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ProfileFileTest : public ::testing::Test {
protected:
    base::VirtualLoop loop;
    base::ScopedTempDir temp{"velquin-profile-ext"};
    // Initialised from temp, so it must stay declared after it.
    const fs::path home = temp.path();
    std::vector<std::string> validated;  // what each validator call saw
    seam::Downloads previous;

    void SetUp() override {
        // The path is copied into the lambda because the static hook outlives this fixture.
        AppPath::supportDirectory = [h = home]() -> base::Task<fs::path> { co_return h; };
        appPath().rebind();
    }
    void TearDown() override { seam::setDownloads(previous); }

    fs::path file(int64_t id) { return home / "profiles" / (std::to_string(id) + ".yaml"); }

    // Makes a validator that reads the candidate file, optionally overwrites it, then returns the
    // given problem. No problem, written as {} in the tests, means the file is accepted. The read
    // comes before the rewrite, so validated holds what was to be installed, not what the
    // validator left.
    ProfileValidator answering(std::optional<std::string> problem, std::string rewrite = "") {
        return [this, problem, rewrite](std::string path,
                                        std::string) -> base::Task<std::optional<std::string>> {
            validated.push_back(readFile(path));
            if (!rewrite.empty()) {
                std::ofstream(path, std::ios::binary) << rewrite;
            }
            co_return problem;
        };
    }

    // The response is copied into the fake, so a test that changes its response afterwards must
    // call this again.
    void serve(net::HttpResponse response) {
        previous = seam::setDownloads(
            {[response](std::string) -> base::Task<net::HttpResponse> { co_return response; }, {}});
    }
};

TEST_F(ProfileFileTest, RejectedInstallKeepsTheOldFileAndLeavesNothingBehind) {
    Profile p = Profile::normal(7, "Mine", "https://sub.example.com/x");
    EXPECT_EQ(ProfileExtension::updatingKey(p), "profile_7");
    Profile first = loop.run(ProfileExtension::saveFile(p, "proxies: []\n", answering({})));
    EXPECT_TRUE(first.lastUpdateDate.has_value());
    EXPECT_EQ(readFile(file(7)), "proxies: []\n");

    auto rejected = ProfileExtension::saveFile(p, "garbage", answering("bad config"));
    try {
        loop.run(rejected);
        FAIL() << "the rejected file was installed";
    } catch (const MessageException& e) {
        EXPECT_EQ(e.message().toStdString(), "bad config");
    }
    EXPECT_EQ(readFile(file(7)), "proxies: []\n");
    // Only the final name may remain, so a temporary file left by the rejected install would fail
    // here.
    EXPECT_THAT(folderNames(home / "profiles"), ElementsAre("7.yaml"));

    // What the validator leaves in the file (a decrypted or converted profile) is installed.
    loop.run(ProfileExtension::saveFile(p, "encrypted", answering({}, "plain: 1\n")));
    EXPECT_EQ(readFile(file(7)), "plain: 1\n");
    EXPECT_THAT(folderNames(home / "profiles"), ElementsAre("7.yaml"));
    EXPECT_THAT(validated, ElementsAre("proxies: []\n", "garbage", "encrypted"));
}

TEST_F(ProfileFileTest, InstallsOfOneProfileRunOneAfterAnother) {
    Profile p = Profile::normal(9, "", "https://h.example/s");
    // Holds the first validator open, so that its install is still unfinished when the others get
    // their turn.
    base::Completer<void> release;
    std::vector<std::string> events;
    auto holding = [&](std::string name) -> ProfileValidator {
        return [&, name](std::string, std::string) -> base::Task<std::optional<std::string>> {
            events.push_back(name + " start");
            if (name == "first") {
                co_await release;
            }
            events.push_back(name + " end");
            co_return std::nullopt;
        };
    };
    auto a = ProfileExtension::saveFile(p, "a: 1\n", holding("first"));
    auto b = ProfileExtension::saveFile(p, "b: 2\n", holding("second"));
    auto other =
        ProfileExtension::saveFile(Profile::normal(10, "", ""), "c: 3\n", holding("other"));
    // Runs until nothing can move on: the first install is waiting for release, and the second for
    // the first.
    loop.runUntilIdle();
    // Another profile is not held up; the second install of this one waits for the first.
    EXPECT_THAT(events, UnorderedElementsAre("first start", "other start", "other end"));
    release.complete();
    loop.run(a);
    loop.run(b);
    loop.run(other);
    // Must stop the test on a mismatch, since the next check skips the three events already seen
    // with begin() + 3.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(events.begin() + 3, events.end()),
                ElementsAre("first end", "second start", "second end"));
    // Installs finish in the order they were asked for, so the later content is the one that
    // stays.
    EXPECT_EQ(readFile(file(9)), "b: 2\n");
}

TEST_F(ProfileFileTest, DownloadTakesLabelAndTrafficFromTheHeaders) {
    net::HttpResponse response;
    response.statusCode = 200;
    response.headers = {{"content-disposition", "attachment; filename*=UTF-8''My%20Sub.yaml"}};
    // The body is sent compressed, and the installed file must hold the plain text.
    response.body = compressBody("proxies: []\n");
    serve(response);
    Profile unlabelled = Profile::normal(3, std::nullopt, "https://sub.example.com/x");
    Profile got = loop.run(ProfileExtension::update(unlabelled, answering({})));
    // The name comes from filename*, with %20 decoded to a space. It is used only because the
    // profile has no label; "Mine" below is kept.
    EXPECT_EQ(got.label, "My Sub.yaml");
    // Without a subscription-userinfo header the traffic values are all zero.
    EXPECT_EQ(got.subscriptionInfo, SubscriptionInfo{});
    EXPECT_EQ(readFile(file(3)), "proxies: []\n");

    response.headers.push_back({"subscription-userinfo", "upload=1; download=2; total=3"});
    serve(response);
    Profile mine = Profile::normal(4, "Mine", "https://sub.example.com/x");
    got = loop.run(ProfileExtension::update(mine, answering({})));
    EXPECT_EQ(got.label, "Mine");
    EXPECT_EQ(got.subscriptionInfo, (SubscriptionInfo{1, 2, 3, 0}));

    // A url profile with its file, and a file profile, download nothing.
    validated.clear();
    EXPECT_FALSE(loop.run(ProfileExtension::checkAndUpdateAndCopy(mine, answering({}))));
    EXPECT_FALSE(loop.run(
        ProfileExtension::checkAndUpdateAndCopy(Profile::normal(5, "", ""), answering({}))));
    EXPECT_TRUE(validated.empty());
    auto fetched = loop.run(ProfileExtension::checkAndUpdateAndCopy(
        Profile::normal(6, "", "https://a.b/c"), answering({})));
    ASSERT_TRUE(fetched);
    // An empty label counts as none, so the header's name is used here too.
    EXPECT_EQ(fetched->label, "My Sub.yaml");
}

TEST(ProfilesExtTest, UniqueLabels) {
    std::vector<Profile> list = {Profile::normal(1, "Home", ""), Profile::normal(2, "Home(1)", ""),
                                 Profile::normal(3, "Work", "")};
    // Home and Home(1) are both taken by other profiles, so the counter goes on to 2.
    EXPECT_EQ(ProfilesExt::optimizeLabel(list, Profile::normal(4, "Home", "")).label, "Home(2)");
    // A profile does not clash with its own entry in the list, so saving it again keeps its label.
    EXPECT_EQ(ProfilesExt::optimizeLabel(list, list[0]).label, "Home");
    EXPECT_EQ(ProfilesExt::getProfile(list, 3)->label, "Work");
    EXPECT_FALSE(ProfilesExt::getProfile(list, 9));
}

}  // namespace
}  // namespace velquin
