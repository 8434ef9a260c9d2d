#pragma once
// Layout arithmetic that follows the text scale, and the fixed insets of the kit's bars.

#include <algorithm>
#include <limits>
#include <optional>

namespace orlith {

// Half of the text scale's deviation from 1: text scale 1.4 gives 1.2, 0.8 gives 0.9.
constexpr double adaptiveScaleFor(double textScale) {
    return (textScale - 1.0) * 0.5 + 1.0;
}
// The adaptive scale capped at 1: sizes shrink with small text but never grow.
constexpr double cappedAdaptiveScaleFor(double textScale) {
    return std::min(adaptiveScaleFor(textScale), 1.0);
}

// The effective text scale: the fixed one when given, else the platform's, clamped to the
// limits (no upper limit by default).
constexpr double effectiveTextScale(std::optional<double> fixed, double platform,
                                    double minScale = 0.0,
                                    double maxScale = std::numeric_limits<double>::infinity()) {
    const double factor = fixed ? *fixed : platform;
    return std::clamp(factor, minScale, std::max(minScale, maxScale));
}

struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    friend constexpr bool operator==(const Insets&, const Insets&) = default;
};

// Left 16, top 24, right 16, bottom 8, times the capped adaptive scale.
constexpr Insets listHeaderPaddingFor(double textScale) {
    const double s = cappedAdaptiveScaleFor(textScale);
    return {16 * s, 24 * s, 16 * s, 8 * s};
}

namespace layout {
inline constexpr double kAppBarExtent = 72;  // below the media top padding
inline constexpr double kCompactSheetInset = 68;
inline constexpr double kContentGap = 12;  // between the app bar and content
inline constexpr double kMinListRowHeight = 56;
inline constexpr double kListRowPadding = 20;  // added to the title line
}  // namespace layout

// One list row: the body line plus 20, at least 56.
constexpr double listRowHeightFor(double bodyLineHeight) {
    return std::max(bodyLineHeight + layout::kListRowPadding, layout::kMinListRowHeight);
}

}  // namespace orlith
