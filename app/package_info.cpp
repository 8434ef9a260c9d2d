#include "app/package_info.h"

#ifndef VELQUIN_APP_VERSION
#error "VELQUIN_APP_VERSION comes from the build"
#endif
#ifndef VELQUIN_APP_BUILD
#error "VELQUIN_APP_BUILD comes from the build"
#endif

namespace velquin {

PackageInfo appPackageInfo() {
    return PackageInfo{QStringLiteral("Velquin VPN"), QStringLiteral("velquin"),
                       QStringLiteral(VELQUIN_APP_VERSION), QStringLiteral(VELQUIN_APP_BUILD)};
}

}  // namespace velquin
