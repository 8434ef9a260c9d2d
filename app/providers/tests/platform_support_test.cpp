/*
 * Checks which requests the support page sends for guests and signed-in users, and how the
 * installation's identity is turned into fields for the service. The first test runs supportPage()
 * three times over one preferences store, so the key saved by the first call shapes the second.
 * The other test puts an in-memory storage under the providers and reads them again after the loop
 * has settled. Both use a virtual loop, and no request leaves the process.
 */
#include "app/common/platform_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/net/fake_http_client.h"
#include "app/providers/platform.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Takes the path by value, so the coroutine frame owns its copy and does not depend on the
// caller's argument living on.
base::Task<fs::path> pathTask(fs::path p) {
    co_return p;
}

TEST(SupportPage, ASignedOutVisitorKeepsTheKeyTheServiceGave) {
    base::VirtualLoop loop;
    const base::ScopedTempDir dir("velquin-support");
    AtomicFilePreferencesStore store(base::RealFileOps::instance(),
                                     [p = dir / "prefs.json"] { return pathTask(p); });
    auto prefs = loop.run(SharedPreferences::open(store));
    // The health answer names the same platform id as the config below. Other URLs get the chat
    // page together with the visitor key "v-1".
    auto http = std::make_shared<net::FakeHttpClient>(
        [](net::HttpRequest r) -> base::Task<net::HttpResponse> {
            if (r.url.find("client/health") != std::string::npos)
                co_return net::jsonResponse(
                    200, R"({"data":{"status":"ok","platform_id":"velquin-test"}})");
            co_return net::jsonResponse(200,
                                        R"({"data":{"html":"<p>chat</p>","visitor_key":"v-1"}})");
        });
    auto config = std::make_shared<PlatformConfig>();
    config->platformId = "velquin-test";
    config->apiOrigins = {"https://api-a.velquin.test"};
    config->supportOrigin = "https://support.velquin.test";
    PlatformApi api(http, config);

    // The order matters: the first guest call has no key to send, the second must send the one
    // just stored, and the third is signed in and must leave it out.
    EXPECT_EQ(loop.run(supportPage(api, *prefs, std::nullopt, "1.2.3")), "<p>chat</p>");
    EXPECT_EQ(loop.run(supportPage(api, *prefs, std::nullopt, "")), "<p>chat</p>");
    EXPECT_EQ(loop.run(supportPage(api, *prefs, "Bearer t", "1.2.3")), "<p>chat</p>");
    std::vector<net::HttpRequest> sent;
    // Other requests, such as health checks, are recorded too and would shift the indexes.
    for (const auto& r : http->requests()) {
        if (r.url.find("support/session") != std::string::npos)
            sent.push_back(r);
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].url, "https://support.velquin.test/api/v1/guest/support/session");
    EXPECT_EQ(sent[0].body, "{}");
    EXPECT_THAT(sent[0].headers, ::testing::Contains(std::pair<std::string, std::string>(
                                     "X-Support-Version", "1.2.3")));
    EXPECT_EQ(sent[1].body, R"({"visitor_key":"v-1"})");
    // An empty version leaves the header out instead of sending it blank.
    EXPECT_THAT(sent[1].headers,
                ::testing::Not(::testing::Contains(::testing::Key("X-Support-Version"))));
    EXPECT_EQ(sent[2].url, "https://support.velquin.test/api/v1/user/support/session");
    EXPECT_EQ(sent[2].body, "{}");
    EXPECT_EQ(prefs->get("supportVisitor:velquin-test")->get<std::string>(), "v-1");
}

TEST(InstallationProviders, TheFieldsCarryTheStoredIdentityInWireOrder) {
    base::VirtualLoop loop;
    auto storage = std::make_shared<platform::InMemorySecureStorage>();
    reactive::Container c({platformStorageProvider.overrideWithValue(storage)});
    // This first read only starts the asynchronous load; the value is there after the idle run.
    c.read(platformInstallationFieldsProvider);
    loop.runUntilIdle();
    const auto& installation = c.read(platformInstallationProvider);
    ASSERT_TRUE(installation.hasData());
    const auto& fields = c.read(platformInstallationFieldsProvider);
    ASSERT_TRUE(fields.hasData());
    const base::Json& f = fields.requireValue();
    EXPECT_EQ(f.begin().key(), "installation_id");
    EXPECT_EQ(f["installation_id"], installation.requireValue().id);
    EXPECT_EQ(f["installation_key"], installation.requireValue().key);
    EXPECT_EQ(f["platform"], "windows");
    // Shows that insertion order is kept: with sorted keys "app_version" would come first, not
    // last.
    EXPECT_EQ((--f.end()).key(), "app_version");
}

}  // namespace
}  // namespace velquin
