#pragma once
// The goo surface: every GooPane below it (button backgrounds, a search field, a cancel
// button) is drawn as one liquid shape. Panes are pills; neighbours in a row are joined by
// necks that thicken while a pane is pressed; the shape is filled flat or drawn as one glass
// pane with a pointer glow. Panes draw nothing themselves: the surface collects their
// press-deformed rectangles when it paints.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/rendering/box.h"
#include "engine/rendering/decoration.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/liquid_glass.h"

namespace orlith {

class RenderGooPane;

class GooSurface final : public engine::StatelessView {
public:
    GooSurface(std::optional<LiquidGlassStyle> glass, Color color,
               std::vector<engine::BoxShadow> shadows, engine::ViewPtr child,
               engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          glass(std::move(glass)),
          color(color),
          shadows(std::move(shadows)),
          child(std::move(child)) {}
    std::optional<LiquidGlassStyle> glass;  // none: filled with `color`
    Color color;
    std::vector<engine::BoxShadow> shadows;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // Whether a goo surface lies above the context (registers a dependency).
    static bool of(engine::BuildContext& context);
    // A button background that makes the button's content a pane of the surface.
    static engine::ViewPtr buttonBackground(engine::BuildContext& context, InteractionStates states,
                                            engine::ViewPtr child);
};

// A pane of the enclosing goo surface.
class GooPane final : public engine::SingleChildRenderObjectView {
public:
    explicit GooPane(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext&, engine::RenderObject&) const override {}
};

// One pane's share of the outline: its painted rectangle and how far it is pressed.
struct GooItem {
    double lift = 0;
    engine::Rect rect;
};

// Items in rows (top to bottom), each row left to right; empty rectangles dropped.
std::vector<GooItem> gooRows(std::vector<GooItem> items);
// Whether two rectangles stand in one row: centres closer than half the smaller height.
bool gooSameRow(const engine::Rect& a, const engine::Rect& b);

class RenderGooSurface final : public engine::RenderProxyBox {
public:
    RenderGooSurface(std::optional<LiquidGlassStyle> glass, Color color,
                     std::vector<engine::BoxShadow> shadows);
    ~RenderGooSurface() override;

    const std::optional<LiquidGlassStyle>& glass() const { return glass_; }
    Color color() const { return color_; }
    const std::vector<engine::BoxShadow>& shadows() const { return shadows_; }
    void setGlass(std::optional<LiquidGlassStyle> g);
    void setColor(Color c);
    void setShadows(std::vector<engine::BoxShadow> s);

    // The registered panes, in registration order.
    const std::vector<RenderGooPane*>& gooPanes() const { return panes_; }
    void addPane(RenderGooPane& pane);
    void removePane(RenderGooPane& pane);

    const std::optional<engine::Offset>& pointer() const { return pointer_; }
    // How often an outline was computed rather than taken from the cache.
    int outlinesComputed() const { return outlinesComputed_; }
    // The items and blend widths of the last paint, in row order.
    const std::vector<GooItem>& lastItems() const { return lastItems_; }
    const std::vector<double>& lastBlends() const { return lastBlends_; }
    const LiquidGlassPane* pane() const { return pane_.get(); }
    // The glow of the last glass paint, in the surface's coordinates.
    const std::optional<LiquidGlassGlow>& lastGlow() const { return lastGlow_; }

    bool alwaysNeedsCompositing() const override { return glass_.has_value(); }
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    void handleEvent(const engine::PointerEvent& event, const engine::HitTestEntry& entry) override;

private:
    const engine::Path& outlineOf(const std::vector<engine::Rect>& rects,
                                  const std::vector<double>& blends);
    void paintShadows(engine::Canvas& canvas, const engine::Path& outline,
                      const engine::Rect& bounds) const;
    void clearPane();

    std::optional<LiquidGlassStyle> glass_;
    Color color_;
    std::vector<engine::BoxShadow> shadows_;
    std::vector<RenderGooPane*> panes_;
    std::unique_ptr<LiquidGlassPane> pane_;
    std::optional<engine::Offset> pointer_;
    struct Cache {
        std::vector<double> blends;
        engine::Path path;
        std::vector<engine::Rect> rects;
    };
    std::optional<Cache> cache_;
    int outlinesComputed_ = 0;
    std::vector<GooItem> lastItems_;
    std::vector<double> lastBlends_;
    std::optional<LiquidGlassGlow> lastGlow_;
};

class RenderGooPane final : public engine::RenderProxyBox {
public:
    ~RenderGooPane() override;
    RenderGooSurface* gooSurface() const { return surface_; }
    void attach(engine::PipelineOwner* owner) override;
    void detach() override;
    void performLayout() override;

private:
    friend class RenderGooSurface;
    RenderGooSurface* surface_ = nullptr;
    std::function<void()> unfollow_;
};

}  // namespace orlith
