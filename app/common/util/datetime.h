#pragma once
// Date-time helpers: local-time texts, ages ("5m ago"), and the current time from the
// current executor's clock (virtual in tests).

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace velquin {

// Now, from Executor::current()'s wall clock (the system clock when no executor is set).
QDateTime currentDateTime();
int64_t currentWallMillis();

// Local "yyyy-MM-dd".
QString show(const QDateTime& time);
// Local "yyyy-MM-dd HH:mm:ss" (24-hour clock).
QString showFull(const QDateTime& time);
// Strictly before now.
bool isBeforeNow(const QDateTime& time);

// The localised words of getLastUpdateTimeDesc. The default is English; the localisation
// layer gives its own.
class RelativeTimeTexts {
public:
    virtual ~RelativeTimeTexts() = default;
    virtual QString unknown() const { return QStringLiteral("Unknown"); }
    virtual QString justNow() const { return QStringLiteral("Just now"); }
    virtual QString minutesAgoShort(int64_t n) const { return QString::number(n) + "m ago"; }
    virtual QString hoursAgoShort(int64_t n) const { return QString::number(n) + "h ago"; }
    virtual QString daysAgoShort(int64_t n) const { return QString::number(n) + "d ago"; }
    virtual QString monthsAgoShort(int64_t n) const { return QString::number(n) + "mo ago"; }
    virtual QString yearsAgoShort(int64_t n) const { return QString::number(n) + "y ago"; }

    static const RelativeTimeTexts& english();
};

// The short age of a last update: "Unknown" for 1970 and earlier, then "Just now", "5m ago",
// "3h ago", "2d ago", "1mo ago", "1y ago".
QString getLastUpdateTimeDesc(const QDateTime& time,
                              const RelativeTimeTexts& texts = RelativeTimeTexts::english());

}  // namespace velquin
