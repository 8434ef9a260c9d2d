#pragma once
// An HttpClient for unit tests: a handler answers each request (on the executor's virtual
// time); cancellation, close() and the receive time-out behave as the real client's do.

#include <functional>
#include <vector>

#include "app/common/net/http_client.h"

namespace velquin::net {

class FakeHttpClient final : public HttpClient {
public:
    using Handler = std::function<base::Task<HttpResponse>(HttpRequest)>;
    explicit FakeHttpClient(Handler handler) : handler_(std::move(handler)) {}

    base::Task<HttpResponse> send(HttpRequest request, base::CancellationToken cancel) override;
    void close() override;

    const std::vector<HttpRequest>& requests() const { return requests_; }
    bool closed() const { return closed_; }

private:
    Handler handler_;
    std::vector<HttpRequest> requests_;
    bool closed_ = false;
    base::CancellationSource closeSource_;
};

HttpResponse jsonResponse(int status, const std::string& body);

}  // namespace velquin::net
