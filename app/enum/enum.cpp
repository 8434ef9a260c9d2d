#include "app/enum/enum.h"

#include <array>

namespace velquin {

std::span<const SupportPlatform> dashboardWidgetPlatforms(DashboardWidget w) {
    using enum SupportPlatform;
    static constexpr std::array all{Windows, MacOS, Linux, Android, IOS};
    static constexpr std::array android{Android};
    static constexpr std::array desktop{Linux, MacOS, Windows};
    switch (w) {
        case DashboardWidget::vpnButton:
            return android;
        case DashboardWidget::networkTakeover:
            return desktop;
        default:
            return all;
    }
}

std::string_view ipQualitySourceHost(IpQualitySource source) {
    switch (source) {
        case IpQualitySource::ipapi:
            return "ipapi.is";
        case IpQualitySource::ipinfo:
            return "ipinfo.io";
        case IpQualitySource::ipregistry:
            return "api.ipregistry.co";
        case IpQualitySource::abuseipdb:
            return "api.abuseipdb.com";
        case IpQualitySource::ipqualityscore:
            return "ipqualityscore.com";
        case IpQualitySource::scamalytics:
            return "scamalytics.com";
    }
    return "";
}

}  // namespace velquin
