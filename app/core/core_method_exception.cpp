#include "app/core/core_method_exception.h"

namespace velquin {
namespace {

std::string textForm(const QString& code, const QString& message,
                     const std::optional<nlohmann::json>& details) {
    return (QStringLiteral("CoreMethodException(") + code + QStringLiteral(", ") + message +
            QStringLiteral(", ") + detailsText(details) + u')')
        .toStdString();
}

}  // namespace

QString detailsText(const std::optional<nlohmann::json>& details) {
    if (!details || details->is_null()) {
        return QStringLiteral("null");
    }
    if (details->is_string()) {
        return QString::fromStdString(details->get<std::string>());
    }
    return QString::fromStdString(details->dump());
}

CoreMethodException::CoreMethodException(QString code, QString message,
                                         std::optional<nlohmann::json> details)
    : std::runtime_error(textForm(code, message, details)),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

QString CoreMethodException::toString() const {
    return QString::fromUtf8(what());
}

bool CoreMethodException::isCoreUnavailable() const {
    return code_ == u"transport_disconnected" || code_ == u"transport_error" ||
           code_ == u"core_unavailable";
}

}  // namespace velquin
