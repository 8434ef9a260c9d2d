#pragma once
// Arguments of message functions: a text, a whole number or a real number, inserted in their
// plain text form.

#include <QString>

#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <variant>
#include <vector>

namespace velquin::intl {

using MessageArg = std::variant<QString, std::int64_t, double>;
using MessageArgs = std::vector<MessageArg>;

// A count argument that is not a number.
class MessageTypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An argument list whose length differs from what the message takes.
class MessageArgumentCountError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A catalogue entry that cannot be evaluated.
class MessageEntryError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The plain text form: a text unchanged, a whole number in decimal digits without grouping, a
// real number in its shortest round-trip form with ".0" for whole values ("1.0", "1.5").
QString argText(const MessageArg& arg);

// Concatenates the pieces of a message.
QString join(std::initializer_list<QStringView> parts);

// A count as a real number; throws MessageTypeError when the argument is a text.
double requireNumber(const MessageArg& arg);

}  // namespace velquin::intl
