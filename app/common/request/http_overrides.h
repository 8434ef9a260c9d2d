#pragma once
// The app-wide HTTP routing: while the connection runs, the app's own downloads go through the
// core's local mixed port (with the local proxy's credentials) and certificates that fail
// validation follow the user's "check certificate" setting. Clients made here decide both on
// the UI thread when each request starts; the service's API, discovery, the helper and the
// release downloads use their own direct or strict clients.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/common/net/http_client.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

// "DIRECT", or "PROXY [user:password@]localhost:PORT", from the current settings.
std::string findProxyForReader(reactive::Container& read, const std::string& url);
// Puts a proxy directive on a request (credentials into the proxy user name and password).
void applyProxyDirective(net::HttpRequest& request, const std::string& directive);

// Logs the failed certificate and returns whether it is accepted: only with checking off.
bool allowBadCertificateFor(bool checkCertificate, const net::CertificateInfo& certificate);
bool allowBadCertificateForReader(reactive::Container& read,
                                  const net::CertificateInfo& certificate);

// The proxy core's CA bundle (PEM) joins the roots of every client made afterwards. A missing
// or unreadable bundle is logged and changes nothing.
base::Task<void> trustCoreRoots(std::filesystem::path bundle);
std::string trustedCoreRoots();
// "core/Clash.Meta/component/ca/ca-certificates.crt" under the app's asset folder.
std::filesystem::path coreRootsAsset(const std::filesystem::path& assetsDir);

enum class CertificateMode { strict, lenient };
// Makes the platform client for one certificate mode (tests hand in fakes).
using HttpClientFactory = std::function<std::shared_ptr<net::HttpClient>(CertificateMode)>;
// Curl clients with the core roots, the given options, and a logging certificate callback.
HttpClientFactory curlClientFactory(net::CurlClientOptions options = {});

struct RoutedClientOptions {
    // The proxy directive of a URL; none sends everything direct.
    std::function<std::string(const std::string& url)> findProxy;
    // Whether failed certificates are refused; none refuses them always.
    std::function<bool()> checkCertificate;
    // Headers put in front of the request's own on every send (the user agent).
    std::function<net::Headers()> headers;
};

// An HTTP client that routes and picks its certificate mode per request.
std::shared_ptr<net::HttpClient> makeRoutedHttpClient(const HttpClientFactory& factory,
                                                      RoutedClientOptions options);

// Installed once at start-up; clients it makes follow the container's settings.
class BrantelHttpOverrides {
public:
    explicit BrantelHttpOverrides(reactive::Container& container, HttpClientFactory factory = {});

    std::shared_ptr<net::HttpClient> createHttpClient() const;
    std::string findProxyFor(const std::string& url) const;
    bool allowBadCertificate(const net::CertificateInfo& certificate) const;

    static void install(std::shared_ptr<BrantelHttpOverrides> overrides);
    // None before start-up installed them.
    static std::shared_ptr<BrantelHttpOverrides> current();

private:
    reactive::Container& container_;
    HttpClientFactory factory_;
};

}  // namespace velquin
