#pragma once
// The app's date type and its one reading of the current time, from the current executor's
// clock (virtual in tests); local-time texts and ages ("5m ago").

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>

namespace velquin {

// A point in time; `utc` decides how it is written.
struct DateTime {
    int64_t microsSinceEpoch = 0;
    bool utc = false;

    // ISO 8601 with milliseconds (microseconds when not zero), "Z" for UTC only.
    std::string toIso8601() const;
    int year() const;
    // Rounded down to the millisecond.
    int64_t millisSinceEpoch() const;
    QDateTime toQDateTime() const;
    bool operator==(const DateTime&) const = default;
};
inline std::string toString(const DateTime& d) {
    return d.toIso8601();
}

// Now, in local time, from Executor::current()'s wall clock (the system clock on a thread
// without an executor, so work for a worker reads it before it leaves).
DateTime now();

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
