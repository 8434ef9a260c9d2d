/*
 * Builds the start-up state from defaults, replacing just the brightness and version.
 */
#include "app/providers/app_state.h"

namespace velquin {

AppState startupAppState(orlith::Brightness brightness, int64_t windowsVersion) {
    AppState s;
    s.brightness = brightness;
    s.version = windowsVersion;
    return s;
}

}  // namespace velquin
