/*
 * Fetches profiles, subscriptions and plain text for the app, with a time limit, a size limit and
 * its own handling of redirects. getFileResponseForUrl sends URLs the service manages through the
 * platform API and others through download, then decodes the body; getTextResponseForUrl uses
 * download alone and returns the body as received. The settings container arrives later through
 * setReader: until then requests go direct and certificates are checked. attachHttpRouting joins
 * the parts at start-up, and the order of its steps matters.
 */
#include "app/common/request/request.h"

#include <QByteArray>
#include <QUrl>

#include "app/common/net/downloads.h"
#include "app/common/platform_subscription.h"
#include "app/common/util/print.h"
#include "app/common/util/string.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "app/state.h"
#include "base/timer.h"

namespace velquin {
namespace {

using HttpType = HttpClientException::Type;

HttpClientException clientFailure(HttpType type, const std::string& message,
                                  std::optional<int> status = std::nullopt) {
    return HttpClientException({type, QString::fromStdString(message), status, std::nullopt});
}

std::string originOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme + "://" + url.host().toLower() + ":" +
            QString::number(url.port(scheme == u"https" ? 443 : 80)))
        .toStdString();
}

// Other 3xx codes, such as 304, are not followed, and download then reports them as a bad status.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Accepts a%20b but not a trailing %4, where the second digit is absent.
bool validPercentEncoding(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        // Passes over the two digits; the loop's own step then moves beyond them.
        i += 2;
    }
    return true;
}

}  // namespace

Request::Request() : Request(Options{}) {}

Request::Request(Options options) : options_(std::move(options)) {
    // The factory has to be settled first, since the API client and the routed clients below are
    // built from it.
    if (!options_.factory)
        options_.factory = curlClientFactory();
    ownApi_ = options_.platformApi
                  ? options_.platformApi
                  : std::make_shared<PlatformApi>(options_.factory(CertificateMode::strict));
    // This callback and the download client's hold this, so the object must stay at its address
    // for as long as its clients are used.
    auto findProxy = [this](const std::string& url) { return this->findProxy(url); };
    auto browser = [] { return net::Headers{{"User-Agent", kBrowserUserAgent}}; };

    // The release page and release files: update metadata and packages never accept a
    // certificate that fails validation, whatever the user's setting.
    RoutedClientOptions general;
    general.findProxy = findProxy;
    general.headers = browser;
    client_ = makeRoutedHttpClient(options_.factory, general);
    releaseClient_ = makeRoutedHttpClient(options_.factory, general);

    RoutedClientOptions download;
    download.findProxy = findProxy;
    download.headers = [this] { return net::Headers{{"User-Agent", userAgent()}}; };
    // Asked again for each request, so a change of the setting applies to the next download.
    // Without a container the answer is to check.
    download.checkCertificate = [this] {
        return reader_ == nullptr || reader_->read(appSettingProvider).checkCertificate;
    };
    downloadClient_ = makeRoutedHttpClient(options_.factory, download);
}

Request::~Request() {
    // A caller may already have called close, so the clients get a second close here and have to
    // tolerate it.
    close();
}

void Request::close() {
    client_->close();
    downloadClient_->close();
    releaseClient_->close();
    // An API passed in through the options belongs to the caller and may still be in use
    // elsewhere.
    if (!options_.platformApi)
        ownApi_->close();
}

// Prefers the container's service, and falls back to the own API when there is no container or no
// service yet. The reference does not keep the service alive, so code that suspends needs an
// owning pointer, as getFileResponseForUrl takes.
PlatformApi& Request::platformApi() const {
    if (reader_ != nullptr) {
        if (const auto& service = reader_->read(platformApiProvider))
            return service->api();
    }
    return *ownApi_;
}

std::string Request::findProxy(const std::string& url) const {
    if (reader_ == nullptr)
        return "DIRECT";
    // The operator's own hosts are reached directly, never through the tunnel they configure.
    const QString host = QUrl(QString::fromStdString(url)).host().toLower();
    const PlatformApi& api = platformApi();
    // Gathers the origins in use now together with the configured ones, including legacy and
    // discovery hosts. Only host names are compared below, so another port or path on a known host
    // also goes direct.
    std::vector<std::string> known = api.endpoints()->origins();
    if (const auto& config = api.config()) {
        for (const auto* list :
             {&config->apiOrigins, &config->legacyOrigins, &config->discoverySources})
            known.insert(known.end(), list->begin(), list->end());
        if (config->supportOrigin)
            known.push_back(*config->supportOrigin);
    }
    for (const auto& k : known) {
        // A URL that cannot be parsed has an empty host; without this test it would match a known
        // entry whose host is empty too.
        if (!host.isEmpty() && QUrl(QString::fromStdString(k)).host().toLower() == host)
            return "DIRECT";
    }
    return findProxyForReader(*reader_, url);
}

std::optional<std::string> Request::sessionTokenFor(const std::string& url) const {
    if (reader_ == nullptr || !sessionToken_)
        return std::nullopt;
    return sessionToken_(url);
}

// Tries the callback from the options, then the app's global state, then the browser's agent. A
// logic_error from the global state counts as not available and leads to the last of these.
std::string Request::userAgent() const {
    if (options_.userAgent)
        return options_.userAgent();
    if (globalState().hasContainer()) {
        try {
            return globalState().ua().toStdString();
        } catch (const std::logic_error&) {
        }
    }
    return kBrowserUserAgent;
}

DownloadTarget Request::downloadTarget(const std::string& text) {
    std::optional<QUrl> uri = webUri(QString::fromStdString(text));
    if (!uri)
        uri = QUrl(QString::fromStdString(text));
    DownloadTarget target;
    const QString userInfo = uri->userInfo(QUrl::FullyEncoded);
    if (!userInfo.isEmpty()) {
        QStringList pieces = userInfo.split(':');
        // Pieces are decoded one at a time, so a malformed escape in one leaves only that piece as
        // it was.
        for (QString& p : pieces)
            p = QString::fromStdString(decodeUserInfo(p.toStdString()));
        const QByteArray joined = pieces.join(':').toUtf8();
        uri->setUserInfo(QString());
        target.headers.emplace_back("authorization", "Basic " + joined.toBase64().toStdString());
    }
    target.url = uri->toString(QUrl::FullyEncoded).toStdString();
    return target;
}

std::string Request::decodeUserInfo(const std::string& text) {
    if (!validPercentEncoding(text))
        return text;
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

std::optional<std::string> Request::getFileNameForDisposition(
    const std::optional<std::string>& value) {
    return seam::getFileNameForDisposition(value);
}

base::Task<net::HttpResponse> Request::download(std::string url) {
    DownloadTarget target = downloadTarget(url);
    // Holds the client for the whole coroutine, whatever happens to the member while it is
    // suspended.
    std::shared_ptr<net::HttpClient> http = downloadClient_;
    base::CancellationSource handle;
    // Tells the time limit apart from other cancellations, which reach the catch below with the
    // same exception type.
    auto timedOut = std::make_shared<bool>(false);
    base::Timer timer;
    // Started once before the loop, so the limit covers the redirects together and not each
    // request anew.
    timer.start(kDownloadLimit, [handle, timedOut]() mutable {
        *timedOut = true;
        handle.cancel();
    });
    // Credentials from the URL go only to the URL's own origin, never along a redirect.
    const std::string credentialOrigin = originOf(QUrl(QString::fromStdString(target.url)));
    QUrl current(QString::fromStdString(target.url));
    std::optional<net::HttpResponse> answer;
    bool timeout = false;
    // Allows six requests, that is, the first one and five redirects. If the sixth answer is a
    // redirect as well, the download fails.
    for (int hop = 0; hop <= 5; ++hop) {
        net::HttpRequest r;
        r.url = current.toString(QUrl::FullyEncoded).toStdString();
        // Decided anew for each hop. A redirect within the same origin still carries the header,
        // while one from http to https on the same host counts as another origin and does not.
        if (originOf(current) == credentialOrigin)
            r.headers = target.headers;
        r.maxBodyBytes = kMaxDownloadBytes;
        try {
            answer = co_await http->send(std::move(r), handle.token());
        } catch (const HttpClientException& e) {
            // Only a cancellation caused by the timer becomes a timeout; other errors go on to the
            // caller unchanged.
            if (e.type() != HttpType::cancelled || !*timedOut)
                throw;
            timeout = true;
        }
        if (timeout)
            break;
        const auto location = answer->header("location");
        // A redirect status without a Location header ends the loop and then fails the status
        // check below.
        if (!isRedirect(answer->statusCode) || !location)
            break;
        if (hop == 5)
            throw clientFailure(HttpType::connectionError, "Redirect loop detected");
        const QUrl next = current.resolved(QUrl(QString::fromStdString(*location)));
        if (next.scheme() != u"http" && next.scheme() != u"https")
            throw clientFailure(HttpType::badResponse, "Unsupported redirect target",
                                answer->statusCode);
        current = next;
    }
    // Has to come before answer is read: after a timeout it is empty or still holds the previous
    // redirect.
    if (timeout)
        throw clientFailure(HttpType::receiveTimeout, "The download did not finish within 20 s");
    if (answer->statusCode < 200 || answer->statusCode > 299)
        throw clientFailure(HttpType::badResponse,
                            "Bad response status " + std::to_string(answer->statusCode),
                            answer->statusCode);
    co_return std::move(*answer);
}

base::Task<net::HttpResponse> Request::getFileResponseForUrl(std::string url) {
    try {
        std::shared_ptr<PlatformApi> api;
        if (reader_ != nullptr) {
            // This pointer refers to the API but shares ownership of the service, so the service
            // survives the suspensions below even if the provider replaces it.
            if (auto service = reader_->read(platformApiProvider))
                api = std::shared_ptr<PlatformApi>(service, &service->api());
        }
        if (!api)
            api = ownApi_;
        net::HttpResponse response;
        if (managesSubscription(*api, url)) {
            std::optional<std::string> token = sessionTokenFor(url);
            std::string agent = userAgent();
            PlatformResponse r =
                co_await downloadSubscription(*api, url, std::move(token), std::move(agent));
            response.statusCode = r.statusCode;
            response.headers = std::move(r.headers);
            response.body = std::move(r.bytes);
        } else {
            response = co_await download(url);
        }
        // Applied to both routes, so callers get decoded content wherever it came from. A failure
        // here is logged and rethrown like a failed download.
        response.body = co_await decodeSubscriptionContent(std::move(response.body), url);
        co_return response;
    } catch (...) {
        commonPrint.log("getFileResponseForUrl error " + compactError(std::current_exception()),
                        base::LogLevel::warning);
        throw;
    }
}

base::Task<net::HttpResponse> Request::getTextResponseForUrl(std::string url) {
    try {
        // Awaited inside the try block, not just returned, so that a failure of the download is
        // caught and logged here.
        co_return co_await download(url);
    } catch (...) {
        commonPrint.log("getTextResponseForUrl error " + compactError(std::current_exception()),
                        base::LogLevel::warning);
        throw;
    }
}

Request& request() {
    static Request* instance = new Request();  // lives until exit, never destroyed
    return *instance;
}

base::Task<void> attachHttpRouting(reactive::Container& container,
                                   std::filesystem::path assetsDir) {
    std::filesystem::path bundle = coreRootsAsset(assetsDir);
    // Finished before the first request() call in this function, because the Request constructor
    // builds its clients at once and they take the core roots at that moment. A bundle that cannot
    // be read does not stop start-up.
    co_await trustCoreRoots(std::move(bundle));
    BrantelHttpOverrides::install(std::make_shared<BrantelHttpOverrides>(container));
    // The container is set before the download functions are handed out, so downloads made through
    // them already follow the settings. It is kept as a plain pointer and must outlive the
    // requests.
    request().setReader(&container);
    seam::setAppDownloads(
        {[](std::string url) { return request().getFileResponseForUrl(std::move(url)); },
         [](std::string url) { return request().getTextResponseForUrl(std::move(url)); }});
}

}  // namespace velquin
