#pragma once
// A user-facing error whose message is shown as it is; its text form is that message.

#include <QString>

#include <stdexcept>

namespace velquin {

class MessageException : public std::runtime_error {
public:
    explicit MessageException(QString message)
        : std::runtime_error(message.toStdString()), message_(std::move(message)) {}

    const QString& message() const { return message_; }
    QString toString() const { return message_; }

private:
    QString message_;
};

}  // namespace velquin
