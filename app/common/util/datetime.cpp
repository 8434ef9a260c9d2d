/*
 * Reads the current time, converts microsecond timestamps to Qt dates and puts dates and ages into
 * words. isBeforeNow and getLastUpdateTimeDesc both take the time from now(), so they follow the
 * executor's clock where the thread has one. Qt dates carry milliseconds, so toIso8601 appends the
 * remaining microseconds itself.
 */
#include "app/common/util/datetime.h"

#include <QTimeZone>
#include <cstdio>

#include "base/executor.h"

namespace velquin {

int64_t DateTime::millisSinceEpoch() const {
    // Integer division rounds toward zero, so negative values are rounded down by hand: -1 µs
    // gives -(1000 / 1000) = -1 ms.
    return microsSinceEpoch >= 0 ? microsSinceEpoch / 1000 : -((-microsSinceEpoch + 999) / 1000);
}

QDateTime DateTime::toQDateTime() const {
    return utc ? QDateTime::fromMSecsSinceEpoch(millisSinceEpoch(), QTimeZone::utc())
               : QDateTime::fromMSecsSinceEpoch(millisSinceEpoch());
}

std::string DateTime::toIso8601() const {
    std::string out = toQDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
    // Kept non-negative to match the rounding down: -1 µs is -1 ms plus 999 µs.
    int64_t micros = ((microsSinceEpoch % 1000) + 1000) % 1000;
    if (micros) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(micros));
        out += buf;
    }
    if (utc)
        out += "Z";
    return out;
}

int DateTime::year() const {
    return toQDateTime().date().year();
}

DateTime now() {
    base::Executor* executor = base::Executor::currentOrNull();
    const int64_t millis = executor != nullptr ? executor->clock().wallMillis()
                                               : base::SystemClock::instance().wallMillis();
    return DateTime{millis * 1000, false};
}

QString show(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString showFull(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isBeforeNow(const QDateTime& time) {
    return time.toMSecsSinceEpoch() < now().millisSinceEpoch();
}

const RelativeTimeTexts& RelativeTimeTexts::english() {
    static const RelativeTimeTexts texts;
    return texts;
}

QString getLastUpdateTimeDesc(const QDateTime& time, const RelativeTimeTexts& texts) {
    // A zero timestamp falls in 1970, or in 1969 in time zones west of Greenwich; both count as
    // unknown.
    if (time.toLocalTime().date().year() <= 1970) {
        return texts.unknown();
    }
    const int64_t ageMs = now().millisSinceEpoch() - time.toMSecsSinceEpoch();
    const int64_t days = ageMs / 86400000;
    const int64_t hours = ageMs / 3600000;
    const int64_t minutes = ageMs / 60000;
    // Units are tried from the largest down. Months cover 30 to 364 days, so 364 days reads as 12
    // months and 365 as 1 year.
    if (days > 364) {
        return texts.yearsAgoShort(days / 365);
    }
    if (days > 29) {
        return texts.monthsAgoShort(days / 30);
    }
    if (days >= 1) {
        return texts.daysAgoShort(days);
    }
    if (hours >= 1) {
        return texts.hoursAgoShort(hours);
    }
    // A time in the future has a negative age, fails the tests above and also ends up here.
    if (minutes < 1) {
        return texts.justNow();
    }
    return texts.minutesAgoShort(minutes);
}

}  // namespace velquin
