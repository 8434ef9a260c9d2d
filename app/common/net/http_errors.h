#pragma once
// The failure of a request of the app's HTTP client, with the transport error beneath it.

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

#include "app/common/util/print.h"

namespace velquin {

// The error beneath a client failure, as the transport reported it.
struct TransportError {
    enum class Kind { tls, timeout, socket, httpProtocol, other };
    Kind kind = Kind::other;
    QString message;
};

// A failed request of the app's HTTP client.
class HttpClientException : public std::runtime_error, public HttpErrorDescription {
public:
    enum class Type {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        cancelled,
        badResponse,  // a status that the request did not accept
        connectionError,
        unknown,
    };
    struct Fields {
        Type type = Type::unknown;
        QString message;
        std::optional<int> statusCode;  // of the response, when one was read
        std::optional<TransportError> transport;
    };

    explicit HttpClientException(Fields fields)
        : std::runtime_error(fields.message.toStdString()), fields_(std::move(fields)) {}

    const Fields& fields() const { return fields_; }
    Type type() const { return fields_.type; }

    std::string errorTypeWord() const override { return "HttpException"; }
    std::string failureKindName() const override;
    std::optional<int> httpStatus() const override { return fields_.statusCode; }

private:
    Fields fields_;
};

}  // namespace velquin
