#include "app/common/util/datetime.h"

#include "base/executor.h"

namespace velquin {

int64_t currentWallMillis() {
    base::Executor* executor = base::Executor::currentOrNull();
    return executor != nullptr ? executor->clock().wallMillis()
                               : base::SystemClock::instance().wallMillis();
}

QDateTime currentDateTime() {
    return QDateTime::fromMSecsSinceEpoch(currentWallMillis());
}

QString show(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString showFull(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isBeforeNow(const QDateTime& time) {
    return time.toMSecsSinceEpoch() < currentWallMillis();
}

const RelativeTimeTexts& RelativeTimeTexts::english() {
    static const RelativeTimeTexts texts;
    return texts;
}

QString getLastUpdateTimeDesc(const QDateTime& time, const RelativeTimeTexts& texts) {
    if (time.toLocalTime().date().year() <= 1970) {
        return texts.unknown();
    }
    const int64_t ageMs = currentWallMillis() - time.toMSecsSinceEpoch();
    const int64_t days = ageMs / 86400000;
    const int64_t hours = ageMs / 3600000;
    const int64_t minutes = ageMs / 60000;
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
    if (minutes < 1) {
        return texts.justNow();
    }
    return texts.minutesAgoShort(minutes);
}

}  // namespace velquin
