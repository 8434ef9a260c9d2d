#pragma once
// The raised colour scheme of dark themes: every surface one container step lighter, so that
// cards and sheets over the page keep their distance.

#include "orlith_ui/color_scheme.h"

namespace velquin {

namespace ElevatedSurfaceExt {

inline orlith::ColorSchemePtr elevated(const orlith::ColorSchemePtr& scheme) {
    if (!scheme) {
        return scheme;
    }
    const orlith::ColorScheme& s = *scheme;
    orlith::ColorScheme::Changes c;
    c.surface = s.surfaceContainerLow;
    c.surfaceContainerLowest = s.surfaceContainerLow;
    c.surfaceContainerLow = s.surfaceContainer;
    c.surfaceContainer = s.surfaceContainerHigh;
    c.surfaceContainerHigh = s.surfaceContainerHighest;
    return std::make_shared<const orlith::ColorScheme>(s.copyWith(c));
}

}  // namespace ElevatedSurfaceExt

}  // namespace velquin
