#pragma once
// Bar items that stay put while pages move: a wrapped title, button or foot is lifted out of
// its page into an overlay while a card transition of its route runs, painted at its resting
// place and faded (and, for buttons, scaled) in or out on a spring. An arriving button that
// sits where a leaving one sat takes over from it without a fade, swapping its glyph with a
// cross-fade and a short jelly pulse. Held items (the dock) follow the covering page directly.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/animation/animation.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/page_transition.h"

namespace orlith {

enum class PresenceKind { item, title, foot, held };

// What an item of that kind makes of its route's record (none: outside a card route) and, for
// held items, of the route's covering animation.
BarItems effectiveBarItems(PresenceKind kind, const BarItems* record,
                           const engine::Animation<double>* covering);

// The take-over pulse's scale (x, y) at a point 0..1 through its 900 ms.
std::pair<double, double> presencePulseAt(double value);

class BarItemPresence final : public engine::StatefulView {
public:
    BarItemPresence(PresenceKind kind, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), kind(kind), child(std::move(child)) {}
    PresenceKind kind;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // Whether a held item's content should be laid out and painted; none outside a presence.
    static std::shared_ptr<engine::ValueNotifier<bool>> filledOf(engine::BuildContext& context);
};

// The glyph of a bar item: cross-fades from the glyph it takes over from, and on ultra glass
// sharpens as its item materialises. Outside a presence it shows its glyph unchanged.
class BarItemGlyph final : public engine::StatefulView {
public:
    explicit BarItemGlyph(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The child blurred by (1 − t) × 10, clamped; unblurred once fully present.
engine::ViewPtr blurAbsent(engine::ViewPtr child, double t);

// ---- layout objects ----

// Paints its child by the presence: plainly when fully present and not pulsing, else faded
// (glass included) and scaled about its centre; nothing when absent.
class RenderPresence final : public engine::RenderProxyBox {
public:
    RenderPresence(engine::AnimationControllerPtr presence, engine::AnimationControllerPtr pulse,
                   bool scales);
    ~RenderPresence() override;
    void setPresence(engine::AnimationControllerPtr c);
    void setPulse(engine::AnimationControllerPtr c);
    void setScales(bool v);
    bool present() const { return present_; }
    bool absent() const { return absent_; }
    // Whether the last paint showed the child.
    bool painted() const { return painted_; }
    engine::Matrix transform() const;

    void attach(engine::PipelineOwner* o) override;
    void detach() override;
    bool alwaysNeedsCompositing() const override { return child_ && !present_; }
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    void applyPaintTransform(const engine::RenderObject& child,
                             engine::Matrix& transform) const override;
    void describeSemanticsConfiguration(engine::SemanticsConfiguration& config) const override;

private:
    void listen();
    void unlisten();
    void update();
    engine::AnimationControllerPtr presence_, pulse_;
    bool scales_;
    bool present_ = true, absent_ = false, painted_ = false;
    engine::ListenerId presenceId_ = 0, pulseId_ = 0;
    std::shared_ptr<engine::TransformLayer> layer_;
};

// The lifted copy of an item: fills the overlay and paints its child where `place` says.
class RenderLiftedItem final : public engine::RenderProxyBox {
public:
    struct Placement {
        engine::Rect rect;
        double scale = 1;
    };
    using Place = std::function<std::optional<Placement>()>;
    using OnSize = std::function<void(engine::Size)>;
    ~RenderLiftedItem() override;
    void setRest(engine::Size s);
    void setPlace(Place p) { place_ = std::move(p); }
    void setFollow(engine::ListenablePtr l);
    void setSlot(std::optional<engine::BoxConstraints> c);
    void setOnSize(OnSize f) { onSize_ = std::move(f); }

    void attach(engine::PipelineOwner* o) override;
    void detach() override;
    void performLayout() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    void applyPaintTransform(const engine::RenderObject& child,
                             engine::Matrix& transform) const override;

private:
    engine::Matrix matrix() const;
    engine::Size rest_;
    Place place_;
    OnSize onSize_;
    std::optional<Placement> last_;
    engine::ListenablePtr follow_;
    engine::ListenerId followId_ = 0;
    std::optional<engine::BoxConstraints> slot_;
    std::shared_ptr<engine::TransformLayer> layer_;
};

// Hands the constraints of every layout to a callback.
class RenderSlotProbe final : public engine::RenderProxyBox {
public:
    using OnLayout = std::function<void(const engine::BoxConstraints&)>;
    explicit RenderSlotProbe(OnLayout f) : onLayout_(std::move(f)) {}
    void setOnLayout(OnLayout f) { onLayout_ = std::move(f); }
    void performLayout() override;

private:
    OnLayout onLayout_;
};

}  // namespace orlith
