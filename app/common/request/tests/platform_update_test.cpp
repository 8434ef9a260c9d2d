#include "app/common/platform_update.h"

#include <gtest/gtest.h>

#include <fstream>
#include "app/common/net/fake_http_client.h"
#include "app/common/request/request.h"

#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

base::Json releaseJson() {
    return base::parseJson(R"({
        "platform": "windows", "arch": "x64", "package_type": "setup", "channel": "stable",
        "version": "1.4.0", "build_number": 212, "release_notes": "- notes",
        "filename": "Velquin-1.4.0-setup.exe",
        "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
        "download_url": "https://www.velquin.test/d/Velquin-1.4.0-setup.exe"})");
}

TEST(PlatformUpdate, MetadataThatCouldMisleadTheDownloadIsRefused) {
    EXPECT_EQ(PlatformUpdate::fromJson(releaseJson(), false).buildNumber, 212);
    const char* bad[] = {
        R"({"filename": "a/b.exe"})",
        R"({"filename": ".hidden.exe"})",
        R"({"sha256": "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef"})",
        R"({"download_url": "http://www.velquin.test/d/x.exe"})",
        R"({"download_url": "https://u:p@www.velquin.test/d/x.exe"})",
        R"({"version": "1.4"})",
        R"({"build_number": -1})",
        R"({"release_notes": 5})",
    };
    for (const char* patch : bad) {
        base::Json j = releaseJson();
        j.merge_patch(base::parseJson(patch));
        try {
            PlatformUpdate::fromJson(j, false);
            ADD_FAILURE() << "accepted " << patch;
        } catch (const PlatformFormatError& e) {
            EXPECT_STREQ(e.what(), "Invalid platform update metadata") << patch;
        }
    }
}

TEST(PlatformUpdate, ChecksumLinesMatchTheExactFileName) {
    const std::string digest(64, 'A');
    const std::string text = "  " + digest + " *./Velquin VPN-1.5.0-windows-x64-setup.exe\n" +
                             std::string(64, 'b') + "  other.exe\n";
    EXPECT_EQ(releaseChecksum(text, "Velquin VPN-1.5.0-windows-x64-setup.exe"),
              std::string(64, 'a'));
    EXPECT_EQ(releaseChecksum(text, "other.exe"), std::string(64, 'b'));
    EXPECT_EQ(releaseChecksum(text, "Velquin VPN-1.5.0"), std::nullopt);
    EXPECT_EQ(releaseAssetName("v1.4.0", "windows-x64-setup.exe"),
              "Velquin VPN-1.4.0-windows-x64-setup.exe");
    EXPECT_EQ(selfUpdateSuffix(false), std::nullopt);
    EXPECT_EQ(platformUpdateTarget(false).packageType, "portable");
    EXPECT_EQ(windowsUpdateArguments(4242),
              "/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=4242");
}

TEST(PlatformUpdate, AFileThatCannotBeReadHasNoDigest) {
    const base::ScopedTempDir dir("velquin-update-digest");
    std::ofstream(dir / "file") << "abc";
    base::VirtualLoop loop;
    EXPECT_EQ(loop.run(fileSha256(dir / "file")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Opening a folder succeeds and its read fails: that is an error, not the empty file's digest.
    for (const auto& path : {dir / "missing", dir.path()})
        EXPECT_THROW(loop.run(fileSha256(path)), std::runtime_error) << path;
}

TEST(PlatformUpdate, TheServiceDecidesWhetherThisBuildIsBehind) {
    struct Case {
        const char* build;
        const char* patch;
        const char* data;  // beside "release"
        std::optional<std::string> tag;
        bool force = false;
    };
    const Case cases[] = {
        {"212", "{}", "{}", std::nullopt},
        {"211", "{}", "{}", "1.4.0+212"},
        {"211", R"({"arch": "universal"})", R"({"force_update": true})", "1.4.0+212", true},
        {"211", R"({"force_update": true})", "{}", "1.4.0+212", false},
        {"9999", R"({"version": "1.4.1"})", "{}", "1.4.1+212"},
        {"1", R"({"version": "1.3.9"})", "{}", std::nullopt},
    };
    base::VirtualLoop loop;
    for (const Case& c : cases) {
        base::Json release = releaseJson();
        release.merge_patch(base::parseJson(c.patch));
        base::Json data = base::parseJson(c.data);
        data["release"] = release;
        const std::string body = base::dumpCompact(base::Json{{"data", data}});
        auto http = std::make_shared<net::FakeHttpClient>(
            [body](net::HttpRequest) -> base::Task<net::HttpResponse> {
                co_return net::jsonResponse(200, body);
            });
        auto config = std::make_shared<PlatformConfig>();
        config->apiOrigins = {"https://api-a.velquin.test"};
        Request::Options o;
        o.factory = [http](CertificateMode) { return http; };
        o.platformApi = std::make_shared<PlatformApi>(http, config);
        o.appVersion = "1.4.0";
        o.buildNumber = c.build;
        o.installed = true;
        Request helper(std::move(o));
        const auto found = loop.run(helper.checkForUpdate());
        EXPECT_EQ(found ? std::optional(found->tagName) : std::nullopt, c.tag) << c.patch;
        if (found) {
            EXPECT_EQ(found->platformUpdate->forceUpdate, c.force) << c.patch << c.data;
        }
        EXPECT_NE(http->requests().front().url.find(
                      "checkUpdate?platform=windows&arch=x64&package_type=setup&channel=stable&"
                      "version=1.4.0&build_number=" +
                      std::string(c.build)),
                  std::string::npos);
    }
}

TEST(PlatformUpdate, AReleaseForAnotherTargetIsAnError) {
    base::VirtualLoop loop;
    base::Json release = releaseJson();
    release["package_type"] = "portable";
    const std::string body = base::dumpCompact(base::Json{{"data", {{"release", release}}}});
    auto http = std::make_shared<net::FakeHttpClient>(
        [body](net::HttpRequest) -> base::Task<net::HttpResponse> {
            co_return net::jsonResponse(200, body);
        });
    auto config = std::make_shared<PlatformConfig>();
    config->apiOrigins = {"https://api-a.velquin.test"};
    Request::Options o;
    o.factory = [http](CertificateMode) { return http; };
    o.platformApi = std::make_shared<PlatformApi>(http, config);
    o.installed = true;
    Request helper(std::move(o));
    try {
        loop.run(helper.checkForUpdate());
        FAIL() << "a portable release was offered to an installed build";
    } catch (const PlatformFormatError& e) {
        EXPECT_STREQ(e.what(), "Update target does not match this build");
    }
}

}  // namespace
}  // namespace velquin
