#pragma once
// The running app's package facts, fixed by the build.

#include "app/state.h"

namespace velquin {

// "Velquin VPN", version and build number of this build (2.0.8, build 18 by default).
PackageInfo appPackageInfo();

}  // namespace velquin
