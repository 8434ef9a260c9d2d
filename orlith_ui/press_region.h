#pragma once
// The kit's light pressable area (navigation items, sidebar buttons, menu rows, check boxes):
// tappable, focusable and activatable from the keyboard, tracking hovered, focused and pressed,
// with a state-dependent overlay behind the child that fades between colours in 50 ms. And the
// FocusRing that rings such a region while anything inside it has focus.

#include <functional>
#include <optional>

#include "engine/gestures/mouse_tracker.h"
#include "engine/rendering/object.h"
#include "engine/views/framework.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/shape.h"

namespace orlith {

// The overlay of a press region: a state-dependent colour, or the kit's own one (focused:
// 0x1F black or white by brightness; hovered: 0x0A; pressing alone shows nothing), raised
// until it differs from what lies under it by 1.1:1.
class PressOverlay {
public:
    static PressOverlay standard() { return PressOverlay(std::nullopt); }
    static PressOverlay of(StateValue<Color> colors) { return PressOverlay(std::move(colors)); }
    std::optional<Color> resolve(InteractionStates states, Brightness brightness) const;
    // The kit's own: its alphas are raised where they would not be seen on the region's base.
    bool isStandard() const { return !custom_; }
    friend bool operator==(const PressOverlay&, const PressOverlay&) = default;

private:
    explicit PressOverlay(std::optional<StateValue<Color>> custom) : custom_(std::move(custom)) {}
    std::optional<StateValue<Color>> custom_;
};

class PressRegion final : public engine::StatefulView {
public:
    struct Options {
        // Without it the region is disabled.
        std::function<void()> onPressed;
        std::optional<RoundedSuperellipseBorder> shape;
        std::optional<Color> color;
        std::optional<PressOverlay> overlay;
        // When false the region is left out of focus traversal and cannot take focus.
        bool focusable = true;
        // When true the region adds no semantic tap of its own (its owner describes it).
        bool excludeSemantics = false;
        std::optional<engine::MouseCursor> mouseCursor;
    };
    PressRegion(Options options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    Options options;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr std::chrono::milliseconds kOverlayFade{50};
};

// Draws the kit's focus ring along `shape` while any focus node inside has focus, whether it
// came from a key or from code.
class FocusRing final : public engine::StatefulView {
public:
    FocusRing(RoundedSuperellipseBorder shape, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), shape(std::move(shape)), child(std::move(child)) {}
    RoundedSuperellipseBorder shape;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// How many keyboard focus rings the render tree under `root` shows: press surfaces ringed by
// their focus and focus rings around press regions (what a test counts per focused control).
int focusRingsIn(engine::RenderObject& root);

}  // namespace orlith
