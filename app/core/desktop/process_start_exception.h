#pragma once
// A program that could not be started, with the operating system's error number (0: none).

#include <QString>

#include <stdexcept>

namespace velquin {

class ProcessStartException : public std::runtime_error {
public:
    ProcessStartException(QString executable, QString message, int errorCode)
        : std::runtime_error((QStringLiteral("ProcessException: ") + message +
                              QStringLiteral("\n  Command: ") + executable)
                                 .toStdString()),
          executable_(std::move(executable)),
          message_(std::move(message)),
          errorCode_(errorCode) {}

    const QString& executable() const { return executable_; }
    const QString& message() const { return message_; }
    int errorCode() const { return errorCode_; }

private:
    QString executable_;
    QString message_;
    int errorCode_;
};

}  // namespace velquin
