#pragma once
// The platform's system overlay (status and navigation bar icons). Desktop platforms have
// none and ignore it; the last style asked for is kept so that a platform that has one can
// apply it when it attaches.

#include <optional>

namespace orlith {

// `light`: light icons, for dark content; `dark`: dark icons, for light content.
enum class SystemUiOverlayStyle { light, dark };

class SystemChrome {
public:
    static void setSystemUIOverlayStyle(SystemUiOverlayStyle style);
    static std::optional<SystemUiOverlayStyle> lastStyle();
    // For tests.
    static void reset();
};

}  // namespace orlith
