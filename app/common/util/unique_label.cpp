/*
 * Trims a label, or the fallback when the label is blank, cuts it to the limit, and counts upward
 * until the caller's predicate accepts a candidate.
 */
#include "app/common/util/unique_label.h"

#include <QRegularExpression>
#include <QString>

namespace velquin {
namespace {

// Cuts to n UTF-16 code units without splitting a surrogate pair.
QString cut(const QString& s, int n) {
    if (s.size() <= n) {
        return s;
    }
    if (n > 0 && s.at(n - 1).isHighSurrogate()) {
        --n;
    }
    return s.left(n);
}

}  // namespace

std::string uniqueLabelFor(const std::string& label, const std::string& fallback,
                           const std::function<bool(const std::string&)>& taken) {
    QString base = QString::fromStdString(label).trimmed();
    if (base.isEmpty()) {
        base = QString::fromStdString(fallback).trimmed();
    }
    base = cut(base, kMaxLabelLength).trimmed();
    if (!taken(base.toStdString())) {
        return base.toStdString();
    }
    // Nine digits at most keep the count far inside qint64. A taken "Work(3)" gives n = 3 and base
    // "Work", so the first candidate is "Work(4)".
    static const QRegularExpression counter(QStringLiteral("\\((\\d{1,9})\\)$"));
    qint64 n = 0;
    const auto m = counter.match(base);
    if (m.hasMatch()) {
        n = m.captured(1).toLongLong();
        base = base.left(m.capturedStart());
    }
    while (true) {
        ++n;
        const QString suffix = QStringLiteral("(") + QString::number(n) + QStringLiteral(")");
        // The base gives way to the suffix: "(10)" takes 4 units and leaves 60 for the base.
        const QString candidate =
            cut(base, kMaxLabelLength - static_cast<int>(suffix.size())) + suffix;
        const std::string text = candidate.toStdString();
        if (!taken(text)) {
            return text;
        }
    }
}

}  // namespace velquin
