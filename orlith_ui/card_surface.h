#pragma once
// The painting and hit-testing half of every pressable surface: one box that lays out a padded
// child inside a card of a minimum size, centres the card in a possibly larger tap target,
// cross-fades its fill and outline between looks, shows hover, press and ink tints, draws its
// outline, optionally clips the child, and reports pointer, hover and semantic taps to its
// owner (the press surface, which holds all the timing).

#include <functional>
#include <memory>
#include <string>

#include "engine/animation/animation.h"
#include "engine/gestures/mouse_tracker.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/framework.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/press_sparkle.h"
#include "orlith_ui/shape.h"

namespace orlith {

// The press feedback: none painted; the whole card tinted as one layer; or the ink colour laid
// over the fill (with sparkles where the theme starts them).
enum class PressLook { none, tint, ink };
std::string toString(PressLook look);  // "PressLook.ink"

struct CardSurfaceConfig {
    RoundedSuperellipseBorder shape;
    Color color;
    Color previousFill;
    BorderSide side = BorderSide::none();
    BorderSide previousSide = BorderSide::none();
    engine::DoubleAnimationPtr transition;  // previous look → current, 0..1
    engine::DoubleAnimationPtr pressed;     // the press amount, 0..1
    Color hover;
    PressSparklesPtr sparkles;
    Color inkColor;
    PressLook look = PressLook::tint;
    Brightness brightness = Brightness::light;
    engine::EdgeInsets padding;
    engine::BoxConstraints minimum;
    engine::Size tapTarget;
    bool interactive = false;
    bool selected = false;
    // A surface that only shows content (a passive card) is no control for a screen reader.
    bool isControl = true;
    // Its side is the keyboard focus ring.
    bool ringed = false;
    // The focus as a screen reader hears it: on the card's own node, not on the labels inside.
    bool focusable = false;
    bool focused = false;
    std::function<void()> onFocus;  // the assistive tool moves the keyboard focus here
    bool childFills = false;
    bool clipsChild = false;
    std::function<void()> onTap;
    std::function<void(const engine::PointerEvent&)> onPointerDown, onPointerEnd;
    std::function<void(bool)> onHover;
};

class CardSurface final : public engine::SingleChildRenderObjectView {
public:
    CardSurface(CardSurfaceConfig config, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          config(std::move(config)) {}
    CardSurfaceConfig config;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

class RenderCardSurface final : public engine::RenderProxyBox,
                                public engine::MouseTrackerAnnotation {
public:
    RenderCardSurface(CardSurfaceConfig config, engine::TextDirection direction);
    ~RenderCardSurface() override;

    // Setters compare first and request only the work the change affects.
    void setShape(const RoundedSuperellipseBorder& v);
    void setColor(Color v);
    void setPreviousFill(Color v);
    void setSide(const BorderSide& v);
    void setPreviousSide(const BorderSide& v);
    void setTransition(engine::DoubleAnimationPtr v);
    void setPressed(engine::DoubleAnimationPtr v);
    void setHover(Color v);
    void setSparkles(PressSparklesPtr v);
    void setInkColor(Color v);
    void setLook(PressLook v);
    void setBrightness(Brightness v);
    void setPadding(const engine::EdgeInsets& v);
    void setMinimum(const engine::BoxConstraints& v);
    void setTapTarget(engine::Size v);
    void setInteractive(bool v);
    void setSelected(bool v);
    void setFocus(bool focusable, bool focused);
    void setIsControl(bool v);
    void setRinged(bool v) { config_.ringed = v; }
    bool ringed() const { return config_.ringed; }
    void setChildFills(bool v);
    void setClipsChild(bool v);
    void setTextDirection(engine::TextDirection v);
    void setCallbacks(const CardSurfaceConfig& config);

    const engine::Rect& cardRect() const { return cardRect_; }
    bool interactive() const { return config_.interactive; }
    bool hovered() const { return hovered_; }
    bool tinted() const { return tinted_; }
    bool childClaimsPress() const { return childClaimsPress_; }
    // What the card shows now: the press amount, the look transition and the fill it paints.
    double pressAmount() const;
    double transitionValue() const;
    Color currentFill() const;
    BorderSide currentSide() const;

    void attach(engine::PipelineOwner* owner) override;
    void detach() override;
    void performLayout() override;
    bool alwaysNeedsCompositing() const override { return tinted_; }
    bool hitTest(engine::HitTestResult& result, engine::Offset position) override;
    void handleEvent(const engine::PointerEvent& event, const engine::HitTestEntry& entry) override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    void describeSemanticsConfiguration(engine::SemanticsConfiguration& config) const override;

    void mouseEnter(const engine::PointerEvent&) override { setHovered(true); }
    void mouseExit(const engine::PointerEvent&) override { setHovered(false); }
    engine::MouseCursor mouseCursor() const override {
        return config_.interactive ? engine::MouseCursor::click : engine::MouseCursor::basic;
    }
    engine::MouseTrackerAnnotation* asMouseTrackerAnnotation() override { return this; }

protected:
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;
    engine::Size computeDryLayout(const engine::BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(engine::TextBaseline b) override;
    std::optional<double> computeDryBaseline(const engine::BoxConstraints& c,
                                             engine::TextBaseline b) override;

private:
    struct Layout {
        engine::Size size;
        engine::Rect card;
        engine::Offset childOffset;
    };
    Layout layoutFor(const engine::BoxConstraints& c,
                     const std::function<engine::Size(const engine::BoxConstraints&)>& sizer) const;
    double intrinsic(bool width, bool minimum, double extent);
    void handlePress();
    void setHovered(bool v);
    void paintSurface(engine::PaintingContext& context, engine::Offset offset);
    Color fillNow() const;
    void listen(bool on);

    CardSurfaceConfig config_;
    engine::TextDirection direction_;
    engine::Rect cardRect_;
    engine::Offset childOffset_;
    bool childClaimsPress_ = false;
    bool tinted_ = false;
    bool hovered_ = false;
    engine::ListenerId transitionListener_ = 0, pressedListener_ = 0, sparklesListener_ = 0;
    std::shared_ptr<engine::ClipPathLayer> clipLayer_;
    std::shared_ptr<engine::OpacityLayer> opacityLayer_;
    std::shared_ptr<engine::ColorFilterLayer> colorLayer_;
};

}  // namespace orlith
