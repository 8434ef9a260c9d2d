/*
 * Sorts a thrown error into one Failure record and words that record from the localisations.
 * networkErrorMessage rethrows the pointer and its catch clauses pick the route: the two body
 * exceptions fill the record directly, HttpClientException goes through fromClient, and
 * CoreMethodException goes through fromCore, which may decline. The routes meet in messageOf, so
 * app and core requests share the same sentences. A null pointer, another exception type or an
 * unrelated core code gives nullopt, which leaves the wording to the caller.
 */
#include "app/core/network_error_message.h"

#include "app/common/net/http_client.h"
#include "app/core/core_method_exception.h"

namespace velquin {
namespace {

enum class Kind {
    timeout,
    hostLookup,
    connection,
    tls,
    httpStatus,
    cancelled,
    tooLarge,
    cutOff,
    unknown
};

// messageOf reads one extra field per kind at most: statusCode for httpStatus, limit for tooLarge
// and detail for unknown. A detail set beside another kind is ignored.
struct Failure {
    Kind kind;
    std::optional<int> statusCode;
    std::optional<QString> detail;
    uint64_t limit = 0;  // tooLarge: the cap in bytes
};

// An empty result means the transport error settles nothing, and fromClient then chooses by the
// client's own error type.
std::optional<Kind> fromTransport(const std::optional<TransportError>& transport) {
    if (!transport) {
        return std::nullopt;
    }
    switch (transport->kind) {
        case TransportError::Kind::tls:
            return Kind::tls;
        case TransportError::Kind::timeout:
            return Kind::timeout;
        case TransportError::Kind::socket:
            // The socket kind covers both cases, so the start of the message text tells them
            // apart. The match is case-sensitive; a differently worded lookup failure is shown as
            // a connection error.
            return transport->message.startsWith(u"Failed host lookup") ? Kind::hostLookup
                                                                        : Kind::connection;
        case TransportError::Kind::httpProtocol:
            return Kind::connection;
        case TransportError::Kind::other:
            return std::nullopt;
    }
    return std::nullopt;
}

// The client's message wins over the transport's. One made only of spaces counts as empty and
// falls through to the transport text.
std::optional<QString> detailOf(const HttpClientException::Fields& f) {
    const QString message = f.message.trimmed();
    if (!message.isEmpty()) {
        return message;
    }
    if (f.transport && !f.transport->message.isEmpty()) {
        return f.transport->message;
    }
    return std::nullopt;
}

Failure fromClient(const HttpClientException::Fields& f) {
    using Type = HttpClientException::Type;
    switch (f.type) {
        case Type::connectionTimeout:
        case Type::sendTimeout:
        case Type::receiveTimeout:
            return {Kind::timeout, std::nullopt, std::nullopt};
        case Type::badCertificate:
            return {Kind::tls, std::nullopt, std::nullopt};
        case Type::cancelled:
            return {Kind::cancelled, std::nullopt, std::nullopt};
        case Type::badResponse:
            // A bad response without a status has no number to show, so it ends in the general
            // unknown text.
            if (f.statusCode) {
                return {Kind::httpStatus, f.statusCode, std::nullopt};
            }
            return {Kind::unknown, std::nullopt, std::nullopt};
        case Type::connectionError:
        case Type::unknown:
            // The transport's kind is more precise than these two types, so it goes first: a
            // connectionError caused by a TLS failure gets the TLS sentence.
            if (const auto kind = fromTransport(f.transport)) {
                return {*kind, std::nullopt, std::nullopt};
            }
            return {f.type == Type::connectionError ? Kind::connection : Kind::unknown,
                    std::nullopt, detailOf(f)};
    }
    return {Kind::unknown, std::nullopt, std::nullopt};
}

// Handles just the two request codes; another core code is no network failure and yields nullopt.
std::optional<Failure> fromCore(const CoreMethodException& e) {
    const bool badResponse = e.code() == u"request_bad_response";
    if (!badResponse && e.code() != u"request_error") {
        return std::nullopt;
    }
    std::optional<QString> reason;
    std::optional<int> status;
    if (e.details() && e.details()->is_object()) {
        const auto& details = *e.details();
        // The type checks matter: get() throws on a mismatched JSON type, and a throw here would
        // leave networkErrorMessage, since this runs inside one of its catch clauses.
        if (const auto it = details.find("reason"); it != details.end() && it->is_string()) {
            reason = QString::fromStdString(it->get<std::string>());
        }
        if (const auto it = details.find("statusCode");
            it != details.end() && it->is_number_integer()) {
            status = it->get<int>();
        }
    }
    // Falls back to the first word of the message: "503 Service Unavailable" gives 503, while
    // "connection reset" does not parse and leaves the status empty.
    if (!status) {
        bool ok = false;
        const int first = e.message().section(u' ', 0, 0).toInt(&ok, 10);
        if (ok) {
            status = first;
        }
    }
    if (badResponse && status) {
        return Failure{Kind::httpStatus, status, std::nullopt};
    }
    // A missing or unfamiliar reason stays unknown, the one kind for which messageOf shows the
    // core's message.
    Kind kind = Kind::unknown;
    if (reason == u"timeout") {
        kind = Kind::timeout;
    } else if (reason == u"dns") {
        kind = Kind::hostLookup;
    } else if (reason == u"tls") {
        kind = Kind::tls;
    } else if (reason == u"connection") {
        kind = Kind::connection;
    }
    return Failure{kind, std::nullopt, e.message()};
}

QString httpStatusMessage(int status, const AppLocalizations& l10n) {
    if (status == 401 || status == 403 || status == 407) {
        return l10n.networkAccessDeniedError(status);
    }
    if (status == 404 || status == 410) {
        return l10n.networkNotFoundError(status);
    }
    if (status == 429) {
        return l10n.networkRateLimitedError();
    }
    if (status >= 500 && status <= 599) {
        return l10n.networkServerError(status);
    }
    // Takes the remaining codes, such as 302 or 418, and also the 0 that messageOf passes when no
    // status is set.
    return l10n.networkBadResponseError(status);
}

QString messageOf(const Failure& failure, const AppLocalizations& l10n) {
    switch (failure.kind) {
        case Kind::timeout:
            return l10n.networkTimeoutError();
        case Kind::hostLookup:
            return l10n.networkHostLookupError();
        case Kind::connection:
            return l10n.networkConnectionError();
        case Kind::tls:
            return l10n.networkTlsError();
        case Kind::cancelled:
            return l10n.networkCancelledError();
        case Kind::httpStatus:
            return httpStatusMessage(failure.statusCode.value_or(0), l10n);
        case Kind::tooLarge:
            // Rounds the cap up to whole MiB, so a small cap never reads as 0: 1 byte gives 1,
            // 1048576 bytes give 1, and 1048577 give 2.
            return l10n.networkTooLargeError(
                static_cast<int64_t>((failure.limit + (1u << 20) - 1) >> 20));
        case Kind::cutOff:
            return l10n.networkCutOffError();
        case Kind::unknown:
            break;
    }
    if (failure.detail && !failure.detail->isEmpty()) {
        return l10n.networkRequestFailed(*failure.detail);
    }
    return l10n.unknownNetworkError();
}

}  // namespace

std::optional<QString> networkErrorMessage(const std::exception_ptr& error,
                                           const AppLocalizations& l10n) {
    // std::rethrow_exception needs a non-null pointer.
    if (!error) {
        return std::nullopt;
    }
    std::optional<Failure> failure;
    try {
        std::rethrow_exception(error);
    } catch (const net::BodyTooLargeException& e) {
        failure = Failure{Kind::tooLarge, std::nullopt, std::nullopt, e.cap()};
    } catch (const net::BodyCutOffException&) {
        failure = Failure{Kind::cutOff, std::nullopt, std::nullopt};
    } catch (const HttpClientException& e) {
        failure = fromClient(e.fields());
    } catch (const CoreMethodException& e) {
        failure = fromCore(e);
    } catch (...) {
        return std::nullopt;
    }
    if (!failure) {
        return std::nullopt;
    }
    return messageOf(*failure, l10n);
}

}  // namespace velquin
