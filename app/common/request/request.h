#pragma once
// The app's HTTP helper for everything that is not a call of the operator's API: profile and
// subscription downloads (service subscription URLs go through the service transport and are
// decrypted), text downloads (scripts, icon sets), and the update check with its verified
// release download. One instance, `request()`, lives for the whole run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/common/net/http_client.h"
#include "app/common/platform_api.h"
#include "app/common/platform_update.h"
#include "app/common/request/http_overrides.h"
#include "base/cancellation.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

// Downloads end after this long, whatever the server does.
inline constexpr base::Millis kDownloadLimit{20'000};
// Larger profile and text bodies are refused rather than held in memory.
inline constexpr uint64_t kMaxDownloadBytes = uint64_t{128} << 20;
inline constexpr uint64_t kMaxReleaseBytes = uint64_t{512} << 20;

struct DownloadTarget {
    net::Headers headers;
    std::string url;
};

class Request {
public:
    struct Options {
        // The platform clients (curl unless a test hands in fakes).
        HttpClientFactory factory;
        // The own service client; by default one over the global configuration, direct.
        std::shared_ptr<PlatformApi> platformApi;
        // The user agent of downloads; by default the app's (GlobalState.ua).
        std::function<std::string()> userAgent;
        // The upstream project's public release page.
        std::string releasePage = "https://github.com/velquin/velquin-vpn";
        std::string latestReleaseApi =
            "https://api.github.com/repos/velquin/velquin-vpn/releases/latest";
        // The running build: version, build number, and whether the setup program installed it.
        std::optional<std::string> appVersion;
        std::optional<std::string> buildNumber;
        std::optional<bool> installed;
    };

    static constexpr const char* kBrowserUserAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/120.0.0.0 Safari/537.36";

    Request();
    explicit Request(Options options);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Set by start-up after the app-wide routing is installed; until then downloads go direct.
    void setReader(reactive::Container* reader) { reader_ = reader; }
    reactive::Container* reader() const { return reader_; }
    // The signed-in account's session token for its own subscription URL (set by the account).
    using SessionTokenLookup = std::function<std::optional<std::string>(const std::string& url)>;
    void setSessionTokenLookup(SessionTokenLookup lookup) { sessionToken_ = std::move(lookup); }

    PlatformApi& platformApi() const;
    std::string findProxy(const std::string& url) const;
    std::optional<std::string> sessionTokenFor(const std::string& url) const;
    std::string userAgent() const;

    // Bytes of a profile or subscription (decrypted when it is the service's envelope).
    base::Task<net::HttpResponse> getFileResponseForUrl(std::string url);
    base::Task<net::HttpResponse> getTextResponseForUrl(std::string url);

    static DownloadTarget downloadTarget(const std::string& url);
    static std::string decodeUserInfo(const std::string& text);
    static std::optional<std::string> getFileNameForDisposition(
        const std::optional<std::string>& value);

    // Release map of a newer release, or none.
    base::Task<std::optional<ReleaseInfo>> checkForUpdate();
    base::Task<ReleaseInfo> latestRelease();
    base::Task<std::optional<ReleaseInfo>> platformRelease();
    using Progress = std::function<void(uint64_t received, uint64_t total)>;
    // The path of the downloaded file whose SHA-256 matched; a file that does not match is
    // deleted and ReleaseNotVerifiedException thrown.
    base::Task<std::filesystem::path> downloadVerifiedRelease(base::CancellationToken cancel,
                                                              std::filesystem::path folder,
                                                              std::string name, Progress progress,
                                                              std::optional<PlatformUpdate> update,
                                                              std::string tag);
    std::string releaseAssetUri(const std::string& tag, const std::string& fileName) const;
    PlatformUpdateTarget updateTarget() const;

    void close();

private:
    base::Task<net::HttpResponse> download(std::string url);

    Options options_;
    reactive::Container* reader_ = nullptr;
    SessionTokenLookup sessionToken_;
    std::shared_ptr<PlatformApi> ownApi_;
    std::shared_ptr<net::HttpClient> client_;
    std::shared_ptr<net::HttpClient> downloadClient_;
    std::shared_ptr<net::HttpClient> releaseClient_;
};

// The app's one helper, made on first use.
Request& request();

// Start-up's step: trusts the core's CA bundle under `assetsDir`, installs the app-wide
// routing over `container` and hands the container to the helper.
base::Task<void> attachHttpRouting(reactive::Container& container, std::filesystem::path assetsDir);

}  // namespace velquin
