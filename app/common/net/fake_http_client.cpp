/*
 * Answers requests from a handler instead of a network. send() records the request, starts the
 * handler detached and waits on one completer, which the handler's result, the caller's token,
 * close() and the receive timer all settle. The size cap and the body sink are applied afterwards,
 * to the finished response.
 */
#include "app/common/net/fake_http_client.h"

#include "base/completer.h"
#include "base/timer.h"

namespace velquin::net {
namespace {

std::exception_ptr cancelled() {
    return std::make_exception_ptr(HttpClientException({HttpClientException::Type::cancelled,
                                                        QStringLiteral("The request was cancelled"),
                                                        std::nullopt, std::nullopt}));
}

// Both parameters are taken by value, so they live in this coroutine's own frame and stay valid if
// send() ends before the handler does.
base::Task<void> forward(base::Task<HttpResponse> task, base::Completer<HttpResponse> out) {
    try {
        out.complete(co_await std::move(task));
    } catch (...) {
        out.fail(std::current_exception());
    }
}

}  // namespace

HttpResponse jsonResponse(int status, const std::string& body) {
    HttpResponse r;
    r.statusCode = status;
    r.headers = {{"content-type", "application/json"}};
    r.body = body;
    return r;
}

base::Task<HttpResponse> FakeHttpClient::send(HttpRequest request, base::CancellationToken cancel) {
    requests_.push_back(request);
    if (closed_ || cancel.isCancelled())
        std::rethrow_exception(cancelled());
    base::Completer<HttpResponse> done;
    // These are copied out first because the request is moved into the handler below.
    const base::Millis receive = request.receiveTimeout;
    const uint64_t cap = request.maxBodyBytes;
    auto sink = request.bodySink;
    base::Task<void> run = forward(handler_(std::move(request)), done);
    run.detach();
    auto onCancel = [done]() mutable { done.fail(cancelled()); };
    base::CancellationRegistration byCaller = cancel.onCancel(onCancel);
    base::CancellationRegistration byClose = closeSource_.token().onCancel(onCancel);
    base::Timer timer;
    if (receive.count() > 0) {
        timer.start(receive, [done]() mutable {
            done.fail(HttpClientException({HttpClientException::Type::receiveTimeout,
                                           QStringLiteral("Receiving the response timed out"),
                                           std::nullopt, std::nullopt}));
        });
    }
    HttpResponse response = co_await done;
    // A body of exactly `cap` bytes passes. Checked before the sink is called, so a body over the
    // cap hands it no piece.
    if (cap > 0 && response.body.size() > cap)
        throw BodyTooLargeException();
    if (sink && response.statusCode >= 200 && response.statusCode <= 299) {
        // Handed over in pieces, as a real transfer arrives.
        const std::string body = std::move(response.body);
        // A moved-from string has unspecified contents; clearing it makes the returned body empty.
        response.body.clear();
        constexpr size_t kPiece = 16 * 1024;
        // A body of 40000 bytes arrives as 16384, 16384 and 7232, each with the total 40000; an
        // empty one never calls the sink.
        for (size_t at = 0; at < body.size(); at += kPiece) {
            if (!sink(std::string_view(body).substr(at, kPiece), body.size()))
                throw BodySinkException();
        }
    }
    co_return response;
}

void FakeHttpClient::close() {
    // Set before the cancel, so a send() started by a caller that the cancel wakes is refused too.
    closed_ = true;
    closeSource_.cancel();
}

}  // namespace velquin::net
