#pragma once
// The client of the operator's service: JSON over HTTPS on one of several API origins, with
// per-call origin failover, the response envelope and PlatformApiException. Endpoint methods
// of the feature code build on request/requestList/requestPage.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/common/net/http_client.h"
#include "app/common/platform_api_exception.h"
#include "app/common/platform_config.h"
#include "app/common/platform_endpoints.h"
#include "base/cancellation.h"
#include "base/json.h"
#include "base/task.h"

namespace velquin {

bool isValidPlatformBaseUri(const std::optional<std::string>& uri);
// The first API origin of the global configuration, else the built-in fallback origin.
std::optional<std::string> resolvePlatformBaseUri();

class AppLocalizations;
// The text in the current language, the English text while no language is loaded.
QString localizedPlatformText(QString (AppLocalizations::*text)() const, const char16_t* english);

// The generic service error ("Unable to contact the platform. Please try again.").
PlatformApiException genericPlatformError();

// slow: an origin was reached but its answer did not arrive in time.
enum class PlatformUnreached { network, untrustedCertificate, refusedUpdate, slow };
// The service error of a request that got no answer from the service, with a text per cause;
// the network's is the generic text.
PlatformApiException unreachedPlatformError(PlatformUnreached why);

// The most a JSON answer of the service may hold, and a subscription it serves; a longer body
// is stopped as it arrives.
inline constexpr uint64_t kMaxPlatformAnswerBytes = uint64_t{4} << 20;
inline constexpr uint64_t kMaxPlatformSubscriptionBytes = uint64_t{32} << 20;

// The service error of an answer the app cannot read (not JSON, a wrong shape or wrong types).
PlatformApiException unreadablePlatformAnswer();
// The service error of a request that failed after the service was reached: an answer over
// its limit, one that broke off, or a failure status without a message of its own.
PlatformApiException answeredPlatformError(const HttpClientException& e);

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

struct PlatformCall {
    std::optional<base::Json> data;  // a POST body when set
    QueryParameters query;
    std::optional<std::string> token;  // the whole "Authorization" value
    net::Headers headers;
    bool bytes = false;
    base::CancellationToken cancel;
    bool useSupportOrigin = false;
};

struct PlatformResponse {
    int statusCode = 0;
    net::Headers headers;
    base::Json json;    // JSON calls: the decoded body, or the raw text as a JSON string
    std::string bytes;  // bytes calls

    std::optional<std::string> header(std::string_view name) const;
};

struct PlatformPage {
    std::vector<base::Json> items;
    int64_t total = 0;
};

class PlatformApi {
public:
    PlatformApi(std::shared_ptr<net::HttpClient> http, PlatformConfigPtr config = nullptr,
                std::shared_ptr<PlatformEndpoints> endpoints = nullptr);
    ~PlatformApi();

    const PlatformConfigPtr& config() const { return config_; }
    const std::shared_ptr<PlatformEndpoints>& endpoints() const { return endpoints_; }
    bool configured() const;
    std::optional<std::string> baseUri() const;
    // Throws MessageException (platformNotConfigured) when the current origin is not valid.
    std::string endpoint(const std::string& path) const;
    std::string endpointFor(const std::string& origin, const std::string& path) const;
    base::Task<bool> probe(std::string origin);
    void close();

    base::Task<PlatformResponse> transport(std::string path, PlatformCall call);
    // The whole envelope; PlatformApiException for every failure but "not configured" and a
    // cancellation by the caller (HttpClientException of type cancelled).
    base::Task<base::Json> send(std::string path, PlatformCall call);
    // The envelope's "data" object; with expectSuccess "data" must be the literal true.
    base::Task<base::Json> request(std::string path, PlatformCall call, bool expectSuccess = false);
    base::Task<std::vector<base::Json>> requestList(std::string path, PlatformCall call);
    base::Task<PlatformPage> requestPage(std::string path, int page, PlatformCall call,
                                         QueryParameters filters = {});

    // "protocol" or "privacypolicy" on the website origin (else the current API origin);
    // "register" or "forget" on the first console origin (else as the legal pages).
    std::string websitePage(const std::string& page) const;

    // The service error for an origin list that cannot be used, naming why.
    PlatformApiException unavailableError(const PlatformEndpointsUnavailable& e) const;

private:
    // Remembers which origins last failed on their certificate.
    void noteAttempt(const std::string& origin, bool untrustedCertificate);

    std::shared_ptr<net::HttpClient> http_;
    PlatformConfigPtr config_;
    std::optional<std::string> fallbackBase_;
    std::shared_ptr<PlatformEndpoints> endpoints_;
    std::shared_ptr<PlatformEndpoints> supportEndpoints_;
    std::set<std::string> untrusted_;
};

// Runs a record reader; any error of the reader becomes the unreadable-answer error.
template <class T, class Reader>
T parsePlatformRecord(Reader&& reader, const base::Json& object) {
    try {
        return reader(object);
    } catch (...) {
        throw unreadablePlatformAnswer();
    }
}

}  // namespace velquin
