/*
 * Gives the enums a text form: type name, dot, value name.
 */
#include "app/ui/dashboard_density.h"

namespace velquin {

// The argument is ignored, as mobile is the only value.
QString toString(DashboardDensity) {
    return QStringLiteral("DashboardDensity.mobile");
}

QString toString(TrafficDirection direction) {
    return direction == TrafficDirection::upload ? QStringLiteral("TrafficDirection.upload")
                                                 : QStringLiteral("TrafficDirection.download");
}

}  // namespace velquin
