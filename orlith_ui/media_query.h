#pragma once
// What the platform says about the window the views are shown in: size, pixel ratio, text
// scale, brightness, reduced motion, insets (the safe area and the on-screen keyboard), refresh
// rate, the app's lifecycle state and the display's corner radii. The
// engine has no such scope yet, so the kit carries its own (it moves into the engine when the
// engine gets one); the root view overrides the text scale for its subtree.

#include <optional>
#include <set>

#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"
#include "engine/views/platform_events.h"
#include "orlith_ui/color_scheme.h"

namespace orlith {

using AppLifecycleState = engine::AppLifecycleState;

// The display's corner radii (zero on displays without rounded corners).
struct DisplayRadii {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    friend bool operator==(const DisplayRadii&, const DisplayRadii&) = default;
};

struct MediaQueryData {
    engine::Size size{800, 600};
    double devicePixelRatio = 1.0;
    double textScale = 1.0;  // linear
    Brightness platformBrightness = Brightness::light;
    bool disableAnimations = false;
    engine::EdgeInsets padding;
    // What the on-screen keyboard covers (its bottom inset, from the input method); zero on
    // the desktop, where there is none.
    engine::EdgeInsets viewInsets;
    double refreshRate = 60.0;  // hertz; 0 when unknown
    AppLifecycleState lifecycle = AppLifecycleState::resumed;
    // The rounded corners of the display the window fills; none where it has square ones
    // (every desktop window).
    std::optional<DisplayRadii> displayCornerRadii;

    MediaQueryData withTextScale(double scale) const {
        MediaQueryData d = *this;
        d.textScale = scale;
        return d;
    }
    friend bool operator==(const MediaQueryData&, const MediaQueryData&) = default;
};

enum class MediaQueryAspect {
    size,
    devicePixelRatio,
    textScale,
    platformBrightness,
    disableAnimations,
    padding,
    viewInsets,
    refreshRate,
    lifecycle,
    displayCornerRadii,
};

class MediaQuery final : public engine::InheritedView {
public:
    MediaQuery(MediaQueryData data, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), data(data) {}
    MediaQueryData data;

    bool updateShouldNotify(const engine::InheritedView& old) const override;
    bool updateShouldNotifyDependent(const engine::InheritedView& old,
                                     const std::set<int>& aspects) const override;

    // Registers for everything; none without a scope.
    static const MediaQueryData* maybeOf(engine::BuildContext& context);
    // Registers for one aspect only.
    static const MediaQueryData* maybeOf(engine::BuildContext& context, MediaQueryAspect aspect);
    // The text scale (1 without a scope), registering for it alone.
    static double textScaleOf(engine::BuildContext& context);
};

}  // namespace orlith
