#include "app/core/core_method_exception.h"

#include "app/common/util/json_read.h"

namespace velquin {
namespace {

std::string textForm(const QString& code, const QString& message,
                     const std::optional<nlohmann::json>& details) {
    return (QStringLiteral("CoreMethodException(") + code + QStringLiteral(", ") + message +
            QStringLiteral(", ") + detailsText(details) + u')')
        .toStdString();
}

}  // namespace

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
