#pragma once
// Tonal buttons: round and pill buttons on a tonal pane (a plain pane one surface level up, a
// glass pane, or a pane of the enclosing goo surface). The sizes (bar, docked, section) give
// the side of an icon button or the height of a filled one, and the icon size inside; chips,
// list headers and the search field use them too. Grouped side by side, tonal buttons share
// one pane and one hover mark that slides from button to button.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/foundation/listenable.h"
#include "engine/gestures/events.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"

namespace orlith {

enum class TonalButtonSize { bar, docked, section };

namespace TonalButtonSizeExt {
constexpr double extent(TonalButtonSize s) {
    switch (s) {
        case TonalButtonSize::bar:
            return 44;
        case TonalButtonSize::docked:
            return 48;
        case TonalButtonSize::section:
            return 36;
    }
    return 44;
}
constexpr double iconSize(TonalButtonSize s) {
    return s == TonalButtonSize::section ? 20 : 24;
}
}  // namespace TonalButtonSizeExt

std::string toString(TonalButtonSize size);  // "TonalButtonSize.docked"

// Restyles every icon and filled button below it into a tonal button of one size.
class TonalButtonTheme final : public engine::StatelessView {
public:
    TonalButtonTheme(bool onSharedPane, bool glass, TonalButtonSize size, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          onSharedPane(onSharedPane),
          glass(glass),
          size(size),
          child(std::move(child)) {}
    bool onSharedPane;  // an ancestor draws the pane; the buttons draw none
    bool glass;         // glass panes where the context allows
    TonalButtonSize size;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // Whether the tonal buttons here draw glass panes (registers a dependency); false outside
    // every theme.
    static bool glassOf(engine::BuildContext& context);
};

// A labelled tonal pill of its own.
class TonalButton final : public engine::StatelessView {
public:
    TonalButton(TonalButtonSize size, GlyphPtr glyph, QString label, std::function<void()> onTap,
                engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          size(size),
          glyph(std::move(glyph)),
          label(std::move(label)),
          onTap(std::move(onTap)) {}
    TonalButtonSize size;
    GlyphPtr glyph;  // optional leading icon
    QString label;
    std::function<void()> onTap;  // none: disabled
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The mark that slides under the hovered button of a group. It moves without rebuilding:
// its painter repaints on the motion and reads the slot's live layout box when it paints.
class TonalHoverMark final {
public:
    explicit TonalHoverMark(engine::TickerProvider& vsync);
    ~TonalHoverMark();
    TonalHoverMark(const TonalHoverMark&) = delete;
    TonalHoverMark& operator=(const TonalHoverMark&) = delete;

    static const engine::SpringDescription& slideSpring();
    static const engine::SpringDescription& fadeSpring();

    // A slot (any identity) with its layout box takes the mark.
    void enter(const void* slot, engine::RenderBox& box);
    // The slot lets go of the mark, which fades where it stands; ignored for any other slot.
    void leave(const void* slot);

    // Stops both motions (the owner goes away).
    void stop();

    bool hidden() const;
    // Where the mark is painted now (none while hidden); remembers it as the painted one.
    std::optional<engine::Rect> rect();
    // The slot box in the stack's coordinates, cut by every clip between them, inset by 2 × 4.
    std::optional<engine::Rect> slotRect() const;

    const void* slot() const { return slot_; }
    const std::optional<engine::Rect>& painted() const { return painted_; }
    const std::optional<engine::Rect>& from() const { return from_; }
    const engine::AnimationController& slide() const { return *slide_; }
    const engine::AnimationController& fade() const { return *fade_; }
    const engine::ListenablePtr& motion();
    const std::shared_ptr<const engine::GlobalKey<>>& stackKey() const { return stackKey_; }

private:
    static void springTo(engine::AnimationController& c, const engine::SpringDescription& s,
                         double target);

    std::shared_ptr<engine::AnimationController> slide_;
    std::shared_ptr<engine::AnimationController> fade_;
    engine::ListenablePtr motion_;
    std::shared_ptr<const engine::GlobalKey<>> stackKey_;
    const void* slot_ = nullptr;
    std::weak_ptr<engine::RenderObject> slotBox_;
    std::optional<engine::Rect> from_;
    std::optional<engine::Rect> painted_;
};

class TonalButtonGroupState;

// Tonal buttons side by side on one shared pane, with one hover mark when there are two or
// more.
class TonalButtonGroup final : public engine::StatefulView {
public:
    TonalButtonGroup(TonalButtonSize size, std::vector<engine::ViewPtr> children,
                     engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), size(size), children(std::move(children)) {}
    TonalButtonSize size;
    std::vector<engine::ViewPtr> children;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class TonalButtonGroupState final : public engine::TickerProviderState<TonalButtonGroup> {
public:
    TonalButtonGroupState();
    // The pointer held down on the group's glass pane, if any.
    const std::optional<int>& pressedPointer() const { return pressed_->value(); }
    TonalHoverMark* mark() const { return mark_.get(); }

    void handlePointerDown(const engine::PointerEvent& event);
    void handlePointerEnd(const engine::PointerEvent& event);

    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context) override;

private:
    std::shared_ptr<engine::ValueNotifier<std::optional<int>>> pressed_;
    std::shared_ptr<TonalHoverMark> mark_;
};

}  // namespace orlith
