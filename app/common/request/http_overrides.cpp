/*
 * Chooses a proxy and a certificate mode for each request at the moment it is sent, so a changed
 * setting applies to the next request without building a new client. createHttpClient binds two
 * callbacks to the settings container; the routed client calls them in send, writes the resulting
 * directive onto the request and passes it to a strict or a lenient client. The core's root
 * certificates are process-wide text behind a mutex. They are read when a curl client is built, so
 * trustCoreRoots has to finish before the clients that need them are made.
 */
#include "app/common/request/http_overrides.h"

#include <QUrl>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/common/util/print.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "base/worker.h"

namespace velquin {
namespace {

std::mutex& rootsMutex() {
    static std::mutex m;
    return m;
}

// Hold rootsMutex for as long as the returned reference is used. Readers go through
// trustedCoreRoots, which copies the text under the lock.
std::string& rootsPem() {
    static std::string pem;
    return pem;
}

std::shared_ptr<BrantelHttpOverrides>& installed() {
    static std::shared_ptr<BrantelHttpOverrides> overrides;
    return overrides;
}

// A certificate mode is fixed when an underlying client is built, so choosing per request takes
// two clients to pick from.
class RoutedHttpClient final : public net::HttpClient {
public:
    // Members are initialised in declaration order, and options_ comes last because it moves from
    // the options that lenient_ still has to test. Without a checkCertificate callback no lenient
    // client is built and lenient_ stays null.
    RoutedHttpClient(const HttpClientFactory& factory, RoutedClientOptions options)
        : strict_(factory(CertificateMode::strict)),
          lenient_(options.checkCertificate ? factory(CertificateMode::lenient) : nullptr),
          options_(std::move(options)) {}

    base::Task<net::HttpResponse> send(net::HttpRequest request,
                                       base::CancellationToken cancel) override {
        if (options_.headers) {
            net::Headers headers = options_.headers();
            // The shared headers go first and the request's own follow. A name found in both is
            // kept twice here; nothing is merged.
            headers.insert(headers.end(), request.headers.begin(), request.headers.end());
            request.headers = std::move(headers);
        }
        if (options_.findProxy)
            applyProxyDirective(request, options_.findProxy(request.url));
        // A missing callback counts as strict, so the null lenient_ of that case is never picked.
        const bool strict = !options_.checkCertificate || options_.checkCertificate();
        // The local copy lives in the coroutine's frame and keeps the chosen client alive while
        // the request is under way, even if this wrapper is released meanwhile.
        std::shared_ptr<net::HttpClient> client = strict ? strict_ : lenient_;
        co_return co_await client->send(std::move(request), cancel);
    }

    void close() override {
        strict_->close();
        if (lenient_)
            lenient_->close();
    }

private:
    std::shared_ptr<net::HttpClient> strict_;
    std::shared_ptr<net::HttpClient> lenient_;
    RoutedClientOptions options_;
};

}  // namespace

// The first condition that holds ends the search with DIRECT; the proxy is used only when the
// connection is started and not suspended. With a first credential of u:p and a mixed port of 7890
// the result is "PROXY u:p@localhost:7890". Further credentials are not looked at.
std::string findProxyForReader(reactive::Container& read, const std::string& url) {
    const QUrl uri(QString::fromStdString(url));
    if (uri.host() == u"127.0.0.1")
        return "DIRECT";
    if (read.read(safeModeProvider))
        return "DIRECT";
    if (!read.read(isStartProvider) || read.read(suspendProvider))
        return "DIRECT";
    std::string directive = "PROXY ";
    const auto credentials = read.read(networkSettingProvider).authentication.credentials();
    if (!credentials.empty())
        directive += credentials.front() + "@";
    directive += "localhost:" + std::to_string(read.read(patchClashConfigProvider).mixedPort);
    return directive;
}

// Old credentials are cleared first so that they cannot survive a change to another directive. For
// "PROXY u:p@x@localhost:7890" the last @ ends the credentials, giving the address localhost:7890,
// the user name u and the password p@x. Text without the exact prefix, including empty text, means
// DIRECT.
void applyProxyDirective(net::HttpRequest& request, const std::string& directive) {
    request.proxyUsername.reset();
    request.proxyPassword.reset();
    if (directive.rfind("PROXY ", 0) != 0) {
        request.proxy = "DIRECT";
        return;
    }
    std::string address = directive.substr(6);
    // The user name and password may hold "@" and ":" themselves; the address never does.
    const size_t at = address.rfind('@');
    if (at != std::string::npos) {
        const std::string credentials = address.substr(0, at);
        address = address.substr(at + 1);
        // The first colon ends the user name, so u:p:q gives u and p:q. Without a colon the whole
        // text is the user name and the password is set but empty.
        const size_t colon = credentials.find(':');
        request.proxyUsername = credentials.substr(0, colon);
        request.proxyPassword =
            colon == std::string::npos ? std::string() : credentials.substr(colon + 1);
    }
    request.proxy = "PROXY " + address;
}

// Logs in both modes, so a refused certificate leaves a trace just like an accepted one.
bool allowBadCertificateFor(bool checkCertificate, const net::CertificateInfo& certificate) {
    commonPrint.log("untrusted certificate for " + certificate.host + ":" +
                        std::to_string(certificate.port) + " issued by " + certificate.issuer +
                        ", check: " + (checkCertificate ? "true" : "false"),
                    base::LogLevel::warning);
    return !checkCertificate;
}

bool allowBadCertificateForReader(reactive::Container& read,
                                  const net::CertificateInfo& certificate) {
    return allowBadCertificateFor(read.read(appSettingProvider).checkCertificate, certificate);
}

std::filesystem::path coreRootsAsset(const std::filesystem::path& assetsDir) {
    return assetsDir / "core" / "Clash.Meta" / "component" / "ca" / "ca-certificates.crt";
}

base::Task<void> trustCoreRoots(std::filesystem::path bundle) {
    // Captures the path by value because the lambda runs on a worker.
    auto load = [bundle] {
        std::ifstream in(bundle, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + bundle.string());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string pem;
    try {
        pem = co_await base::onWorker(std::move(load));
        // Text without a certificate marker is treated like an unreadable file. An empty file is
        // passed over without a log entry below. In these cases the roots stored earlier stay in
        // force.
        if (!pem.empty() && pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
            throw std::runtime_error("no certificate in " + bundle.string());
    } catch (const std::exception& e) {
        commonPrint.log("trustCoreRoots error " + compactError(e), base::LogLevel::warning);
        co_return;
    }
    if (pem.empty())
        co_return;
    // Locked only after the last suspension point, so the mutex is never held across a co_await.
    std::lock_guard lock(rootsMutex());
    rootsPem() = std::move(pem);
}

std::string trustedCoreRoots() {
    std::lock_guard lock(rootsMutex());
    return rootsPem();
}

HttpClientFactory curlClientFactory(net::CurlClientOptions options) {
    // The options are copied when the factory is made, but the core roots are looked up on each
    // call. A factory made before the roots were loaded therefore still gives them to clients it
    // builds later.
    return [options](CertificateMode mode) {
        net::CurlClientOptions o = options;
        const std::string core = trustedCoreRoots();
        // The newline keeps the last line of the core's bundle from running into the first line of
        // the extra roots, which would spoil both certificates.
        if (!core.empty())
            o.extraRootsPem = core + "\n" + o.extraRootsPem;
        const bool check = mode == CertificateMode::strict;
        o.badCertificate = [check](const net::CertificateInfo& c) {
            return allowBadCertificateFor(check, c);
        };
        return net::makeCurlHttpClient(std::move(o));
    };
}

std::shared_ptr<net::HttpClient> makeRoutedHttpClient(const HttpClientFactory& factory,
                                                      RoutedClientOptions options) {
    return std::make_shared<RoutedHttpClient>(factory, std::move(options));
}

BrantelHttpOverrides::BrantelHttpOverrides(reactive::Container& container,
                                           HttpClientFactory factory)
    : container_(container), factory_(factory ? std::move(factory) : curlClientFactory()) {}

std::shared_ptr<net::HttpClient> BrantelHttpOverrides::createHttpClient() const {
    RoutedClientOptions o;
    // The callbacks hold the container, not this object, so a client may outlive the overrides but
    // not the container.
    reactive::Container* c = &container_;
    o.findProxy = [c](const std::string& url) { return findProxyForReader(*c, url); };
    o.checkCertificate = [c] { return c->read(appSettingProvider).checkCertificate; };
    return makeRoutedHttpClient(factory_, std::move(o));
}

std::string BrantelHttpOverrides::findProxyFor(const std::string& url) const {
    return findProxyForReader(container_, url);
}

bool BrantelHttpOverrides::allowBadCertificate(const net::CertificateInfo& certificate) const {
    return allowBadCertificateForReader(container_, certificate);
}

void BrantelHttpOverrides::install(std::shared_ptr<BrantelHttpOverrides> overrides) {
    // The first installation wins; a later call changes nothing.
    if (!installed())
        installed() = std::move(overrides);
}

std::shared_ptr<BrantelHttpOverrides> BrantelHttpOverrides::current() {
    return installed();
}

}  // namespace velquin
