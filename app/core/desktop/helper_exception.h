#pragma once
// The error of the helper-service client: the client's own codes ("invalidSessionId",
// "invalidResponse", "unexpectedStatus", "transportError") or the helper's code passed through.

#include "app/common/util/json_read.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace velquin {

class HelperException : public std::runtime_error {
public:
    HelperException(QString code, QString message,
                    std::optional<nlohmann::json> details = std::nullopt)
        : std::runtime_error((QStringLiteral("HelperException(") + code + QStringLiteral(", ") +
                              message + QStringLiteral(", ") + detailsText(details) + u')')
                                 .toStdString()),
          code_(std::move(code)),
          message_(std::move(message)),
          details_(std::move(details)) {}

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const std::optional<nlohmann::json>& details() const { return details_; }

    // "HelperException(" code ", " message ", " details ")".
    QString toString() const { return QString::fromUtf8(what()); }

private:
    QString code_;
    QString message_;
    std::optional<nlohmann::json> details_;
};

}  // namespace velquin
