#pragma once
// The app's HTTP client: one request at a time per send(), answers of every status handed
// back, failures as HttpClientException (app/common/net/http_errors.h). The curl
// implementation runs every transfer on one I/O thread and resumes callers on the executor
// they called from.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/common/net/http_errors.h"
#include "base/cancellation.h"
#include "base/clock.h"
#include "base/task.h"

namespace velquin::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    // "DIRECT", or "PROXY host:port" / "SOCKS5 host:port".
    std::string proxy = "DIRECT";
    std::optional<std::string> proxyUsername;
    std::optional<std::string> proxyPassword;
    bool followRedirects = false;
    // Refuses plain http, also for redirects.
    bool httpsOnly = false;
    // Asked with the numeric address of each connection to the server (not to a proxy) before
    // anything is sent; false ends the request with a refused-address error.
    std::function<bool(const std::string& address)> allowPeer;
    int maxRedirects = 5;
    // Zero means no limit. Receive: the longest silence while waiting for the answer.
    base::Millis connectTimeout{0};
    base::Millis sendTimeout{0};
    base::Millis receiveTimeout{0};
    // Zero means no cap; a longer body fails with BodyTooLargeException.
    uint64_t maxBodyBytes = 0;
    // When set, a 2xx answer's body is handed here piece by piece as it arrives (on the
    // client's I/O thread) instead of being kept in the response; `total` is the announced
    // length, zero when unknown. Returning false stops the transfer (BodySinkException).
    std::function<bool(std::string_view bytes, uint64_t total)> bodySink;
};

struct HttpResponse {
    int statusCode = 0;
    Headers headers;  // names in lower case
    std::string body;

    // The first value of a header (name compared case-insensitively).
    std::optional<std::string> header(std::string_view name) const;
};

// A body over the request's cap (in bytes; 0 when not known); the transfer was stopped there.
class BodyTooLargeException : public HttpClientException {
public:
    explicit BodyTooLargeException(uint64_t cap = 0)
        : HttpClientException(
              {HttpClientException::Type::unknown,
               cap == 0 ? QStringLiteral("Response body exceeds size limit")
                        : QStringLiteral("The response is larger than its limit of %1 MiB")
                              .arg(static_cast<double>(cap) / (1024.0 * 1024.0), 0, 'g', 4),
               std::nullopt, std::nullopt}),
          cap_(cap) {}

    uint64_t cap() const { return cap_; }

private:
    uint64_t cap_;
};

// The connection ended before the announced body was whole.
class BodyCutOffException : public HttpClientException {
public:
    explicit BodyCutOffException(QString detail)
        : HttpClientException({HttpClientException::Type::connectionError, QString(), std::nullopt,
                               TransportError{TransportError::Kind::socket, std::move(detail)}}) {}
};

// The request's body sink refused a piece; the transfer was stopped there.
class BodySinkException : public HttpClientException {
public:
    BodySinkException()
        : HttpClientException({HttpClientException::Type::unknown,
                               QStringLiteral("The response body could not be stored"),
                               std::nullopt, std::nullopt}) {}
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Cancelling the token ends the request with an HttpClientException of type cancelled.
    virtual base::Task<HttpResponse> send(HttpRequest request,
                                          base::CancellationToken cancel = {}) = 0;
    // Cancels open requests; later sends fail as cancelled.
    virtual void close() = 0;
};

struct CertificateInfo {
    std::string subject;
    std::string issuer;
    std::string pem;
    // The server being connected to.
    std::string host;
    int port = 0;
};

struct CurlClientOptions {
    // "host:port:address" entries (CURLOPT_RESOLVE): tests send operator names to loopback
    // while TLS still checks the name.
    std::vector<std::string> resolve;
    // PEM roots trusted besides the system's.
    std::string extraRootsPem;
    // Asked about a certificate that failed validation; true accepts it. Runs on the I/O
    // thread. Without it such certificates are refused.
    std::function<bool(const CertificateInfo&)> badCertificate;
};

std::shared_ptr<HttpClient> makeCurlHttpClient(CurlClientOptions options = {});

// Starts the I/O thread and has it open libcurl and read the system's roots now, while the
// caller goes on: the first secure connection then does not wait for the bundle to be parsed.
void prepareCurlEngine();

}  // namespace velquin::net
