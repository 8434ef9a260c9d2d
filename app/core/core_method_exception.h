#pragma once
// The error that a failed proxy-core call raises: the core's (or the RPC client's) code, message
// and optional details.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace velquin {

class CoreMethodException : public std::runtime_error {
public:
    CoreMethodException(QString code, QString message,
                        std::optional<nlohmann::json> details = std::nullopt);

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const std::optional<nlohmann::json>& details() const { return details_; }

    // "CoreMethodException(" + code + ", " + message + ", " + details + ")".
    QString toString() const;

    // The core is missing or went away: "transport_disconnected", "transport_error",
    // "core_unavailable".
    bool isCoreUnavailable() const;

private:
    QString code_;
    QString message_;
    std::optional<nlohmann::json> details_;
};

}  // namespace velquin
