/*
 * Turns message arguments into what a message needs: argText writes a value out as text, join
 * glues the pieces together, and requireNumber gives a count as a double or throws for a text.
 */
#include "app/l10n/intl/message_args.h"

#include <QLocale>

#include <cmath>

namespace velquin::intl {

QString argText(const MessageArg& arg) {
    if (const auto* text = std::get_if<QString>(&arg)) {
        return *text;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&arg)) {
        return QString::number(*whole);
    }
    const double real = std::get<double>(arg);
    if (std::isnan(real)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(real)) {
        return real > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    QString text = QString::number(real, 'g', QLocale::FloatingPointShortest);
    // The shortest form of 1.0 is "1", so ".0" is added; "1.5" and "1e+20" stay as they are. NaN
    // and the infinities have to return earlier, or they would reach this suffix step too.
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString join(std::initializer_list<QStringView> parts) {
    qsizetype size = 0;
    for (const QStringView part : parts) {
        size += part.size();
    }
    QString text;
    text.reserve(size);
    for (const QStringView part : parts) {
        text += part;
    }
    return text;
}

double requireNumber(const MessageArg& arg) {
    if (const auto* whole = std::get_if<std::int64_t>(&arg)) {
        // Whole numbers beyond 2^53 in magnitude may be rounded by this conversion.
        return static_cast<double>(*whole);
    }
    if (const auto* real = std::get_if<double>(&arg)) {
        return *real;
    }
    throw MessageTypeError("a count must be a number, but got the text \"" +
                           std::get<QString>(arg).toStdString() + "\"");
}

}  // namespace velquin::intl
