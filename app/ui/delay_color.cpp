/*
 * Tests the thresholds in ascending order, so 599 still counts as success and 600 already as
 * warning; a missing delay returns before the value is read.
 */
#include "app/ui/delay_color.h"

namespace velquin::DelayColorScheme {

std::optional<orlith::Color> delayColor(const orlith::ColorScheme& scheme,
                                        std::optional<std::int64_t> delay) {
    if (!delay) {
        return std::nullopt;
    }
    if (*delay <= 0) {
        return scheme.error;
    }
    if (*delay < 600) {
        return orlith::ColorSchemeExtension::success(scheme);
    }
    return orlith::ColorSchemeExtension::warning(scheme);
}

}  // namespace velquin::DelayColorScheme
