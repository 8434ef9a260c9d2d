#pragma once
// Errors of the operator's service. Their text form is their message alone.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

#include "app/common/util/message_exception.h"

namespace velquin {

class PlatformApiException : public std::runtime_error {
public:
    struct Fields {
        QString message;
        bool sessionEnded = false;
        std::optional<QString> code;
        std::optional<int> statusCode;
        std::optional<nlohmann::json> data;  // an object when present
        nlohmann::json errors = nlohmann::json::object();
        bool unreached = false;  // the request never got an answer from the service
    };

    explicit PlatformApiException(Fields fields)
        : std::runtime_error(fields.message.toStdString()), fields_(std::move(fields)) {}

    const QString& message() const { return fields_.message; }
    bool sessionEnded() const { return fields_.sessionEnded; }
    const std::optional<QString>& code() const { return fields_.code; }
    std::optional<int> statusCode() const { return fields_.statusCode; }
    const std::optional<nlohmann::json>& data() const { return fields_.data; }
    const nlohmann::json& errors() const { return fields_.errors; }
    bool unreached() const { return fields_.unreached; }

    QString toString() const { return fields_.message; }

private:
    Fields fields_;
};

}  // namespace velquin
