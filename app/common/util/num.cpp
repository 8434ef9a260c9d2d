#include "app/common/util/num.h"

namespace velquin {

QString fixed(double value) {
    QString text = QString::number(value, 'f', 1);
    if (text.contains('.')) {
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
    }
    return text;
}

TrafficAmount traffic(double bytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double value = bytes;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return {fixed(value), kUnits[unit]};
}

}  // namespace velquin
