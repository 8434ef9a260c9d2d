#pragma once
// The kit's pressable surface, behind its cards, buttons and rows: pointer tracking with a tap
// recogniser, a delayed press inside scrollables, keyboard and semantic activation, hover and
// focus, the timing of the press animation, the cross-fade between looks (fill, content colour,
// outline), the keyboard focus ring and the ink sparkles. The card surface lays out and paints.

#include <functional>
#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/rendering/box_constraints.h"
#include "engine/views/framework.h"
#include "orlith_ui/card_surface.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/shape.h"

namespace orlith {

struct PressSurfaceOptions {
    Color color;
    RoundedSuperellipseBorder shape;
    PressLook look = PressLook::tint;
    BorderSide side = BorderSide::none();
    std::optional<Color> ringColor;
    bool ringStandsOff = false;
    // Icon and text colour of the content, and the default ink colour.
    std::optional<Color> foregroundColor;
    std::optional<Color> inkColor;
    std::optional<double> iconSize;
    std::optional<engine::TextStyle> textStyle;
    engine::EdgeInsets padding;
    engine::BoxConstraints minimum;
    engine::Size tapTarget;
    std::function<void()> onPressed;
    // Takes no taps even with onPressed (a passive card, a busy button).
    bool disabled = false;
    bool selected = false;
    // Kept up to date with pressed, hovered, focused and disabled.
    InteractionStatesControllerPtr statesController;
    // Hover changes reach the states controller only with this.
    bool tracksHover = false;
    // Whether the surface's own hover tint (onSurface at 4 %) may show; never with look none.
    bool hoverTint = false;
    bool childFills = false;
    bool clipsChild = false;
};

class PressSurface final : public engine::StatefulView {
public:
    PressSurface(PressSurfaceOptions options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    PressSurfaceOptions options;
    engine::ViewPtr child;

    bool enabled() const { return options.onPressed != nullptr && !options.disabled; }
    std::shared_ptr<engine::StateBase> createState() const override;

    // Inside a scrollable, a press shows only after this delay, so that a scroll does not
    // flash it.
    static constexpr std::chrono::milliseconds kScrollPressDelay{150};
};

}  // namespace orlith
