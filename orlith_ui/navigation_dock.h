#pragma once
// The kit's small spring engine and the elastic press built on it: controls that swell when
// pressed or hovered and stretch like rubber toward a dragging pointer, the press transform
// that paints that motion, and the hit slop that widens pill-shaped controls.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/simulation.h"
#include "engine/foundation/listenable.h"
#include "engine/rendering/box.h"
#include "engine/scheduler/ticker.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/liquid_glass.h"

namespace orlith {

using engine::SpringDescription;

// Mass 1, stiffness (2π/d)² and damping 2ζ·√stiffness, where ζ = 1 − bounce for a positive
// bounce and 1/(1 + bounce) otherwise.
SpringDescription springWithDuration(engine::Duration duration, double bounce);
// The damping ratio ζ of a spring.
double dampingRatioOf(const SpringDescription& spring);

// The named springs of the press, the dock and the bar items.
const SpringDescription& pressSpring();
const SpringDescription& settleSpring();
const SpringDescription& hoverSpring();
const SpringDescription& trackSpring();
const SpringDescription& travelSpring();
const SpringDescription& followSpring();
const SpringDescription& fadeSpring();
const SpringDescription& liftSpring();
const SpringDescription& jellySpring();
const SpringDescription& glowInSpring();
const SpringDescription& glowOutSpring();
const SpringDescription& titleSpring();
const SpringDescription& presenceSpring();
const SpringDescription& pulseUp();
const SpringDescription& pulseDownAcross();
const SpringDescription& pulseDownDown();

struct NamedSpring {
    std::string name;
    SpringDescription spring;
};
// All of the above, in that order, under their source names.
const std::vector<NamedSpring>& namedSprings();

// sign(x) · limit · (1 − 1 / (|x| · 0.55 / limit + 1)): about 0.55·x near 0, never reaching the
// limit. A limit that is not positive pulls nothing.
double rubberBand(double x, double limit);

// A value that moves toward a target by a damped spring, one step per frame of its own
// ticker. Listeners hear every new value, the resting one included.
class Spring final : public engine::ChangeNotifier {
public:
    Spring(engine::TickerProvider& vsync, double value, double rest = 0.001);
    ~Spring() override;

    // Starts a motion toward `target` from the current value and speed; tells no listener.
    void springTo(const SpringDescription& spring, double target);
    // Stops the motion, sets the value and notifies.
    void jumpTo(double value);

    double value() const { return value_; }
    double velocity() const;
    double acceleration() const;
    double target() const { return target_; }
    // The target while moving, else the value: where the spring will rest.
    double destination() const { return simulation_ ? target_ : value_; }
    bool isAnimating() const { return simulation_ != nullptr; }
    double rest() const { return rest_; }
    const std::optional<SpringDescription>& description() const { return description_; }

private:
    void tick(engine::Duration elapsed);

    double rest_;
    std::unique_ptr<engine::Ticker> ticker_;
    double value_;
    double target_ = 0;
    std::unique_ptr<engine::SpringSimulation> simulation_;
    std::optional<SpringDescription> description_;
    double elapsed_ = 0;
    double start_ = 0;
};
using SpringPtr = std::shared_ptr<Spring>;

// The painted surface inside a layout box, in the box's coordinates.
using SurfaceRectOf = std::function<engine::Rect(const engine::RenderBox&)>;

// Paints its child swollen by `lift` (up to `growth` pixels on the surface's longest side,
// never more than 25 %) and stretched and moved by `pull`.
class RenderPressTransform final : public engine::RenderProxyBox {
public:
    RenderPressTransform(double lift, double press, engine::Offset pull, double growth,
                         SurfaceRectOf surfaceRect);

    double lift() const { return lift_; }
    double press() const { return press_; }
    engine::Offset pull() const { return pull_; }
    double growth() const { return growth_; }
    void setLift(double v);
    void setPress(double v);
    void setPull(engine::Offset v);
    // Stored without a repaint: they change only together with the values above.
    void setGrowth(double v) { growth_ = v; }
    void setSurfaceRect(SurfaceRectOf f) { surfaceRect_ = std::move(f); }

    // The surface the transform is computed about: surfaceRect's answer, else the bounds.
    engine::Rect surface() const;
    // Child-to-box matrix of the swell and the stretch; identity for an empty surface.
    engine::Matrix transform() const;
    bool atRest() const { return lift_ == 0 && pull_ == engine::Offset(); }

    // Called, in order, after every change of lift, press or pull.
    using Follower = std::shared_ptr<const std::function<void()>>;
    void addFollower(Follower f);
    void removeFollower(const Follower& f);

    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTest(engine::HitTestResult& result, engine::Offset position) override;
    bool hitsStayInBounds() const override { return false; }
    // The reused layer of the last transformed paint; none at rest.
    const std::shared_ptr<engine::TransformLayer>& layer() const { return layer_; }

private:
    void moved();

    double lift_;
    double press_;
    engine::Offset pull_;
    double growth_;
    SurfaceRectOf surfaceRect_;
    std::vector<Follower> followers_;
    bool walking_ = false;
    std::shared_ptr<engine::TransformLayer> layer_;
};

class PressTransform final : public engine::SingleChildRenderObjectView {
public:
    PressTransform(double lift, double press, engine::Offset pull, engine::ViewPtr child,
                   double growth = 16, SurfaceRectOf surfaceRect = nullptr,
                   engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          lift(lift),
          press(press),
          pull(pull),
          growth(growth),
          surfaceRect(std::move(surfaceRect)) {}
    double lift;
    double press;
    engine::Offset pull;
    double growth;
    SurfaceRectOf surfaceRect;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

// Widens the touch area of a pill by 8 pixels all round: a touch beside the pill reaches the
// child at the nearest point of its spine.
class RenderHitSlop final : public engine::RenderProxyBox {
public:
    static constexpr double kSlop = 8;
    bool hitTest(engine::HitTestResult& result, engine::Offset position) override;
    bool hitsStayInBounds() const override { return false; }
};

class HitSlop final : public engine::SingleChildRenderObjectView {
public:
    explicit HitSlop(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext&, engine::RenderObject&) const override {}
};

struct ElasticPressOptions {
    // Presses and hovering swell the child; when false only dragging and releasing act.
    bool enabled = true;
    // The pull is the pointer's overshoot beyond the surface, not its way from the press.
    bool edgePull = false;
    // Growth of the surface's longest side at full press, in logical pixels.
    double swell = 16;
    // Asymptote of the pull; none means 0.21875 × the surface's shortest side.
    std::optional<double> pullLimit;
    // The painted surface inside the child; none means the whole box.
    SurfaceRectOf surfaceRectOf;
};

class ElasticPressState;

// Makes its child swell when pressed, a little while hovered, and stretch toward a dragging
// pointer, springing back on release.
class ElasticPress final : public engine::StatefulView {
public:
    explicit ElasticPress(engine::ViewPtr child, ElasticPressOptions options = {},
                          engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    ElasticPressOptions options;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The nearest elastic press above the context, without a dependency.
    static ElasticPressState* maybeOf(engine::BuildContext& context);
    // Calls `onMove` whenever a press transform above `object` changes; the returned function
    // unregisters it.
    static std::function<void()> followPresses(engine::RenderObject& object,
                                               std::function<void()> onMove);
    // The box's bounds as painted through every press transform above it, in the box's own
    // unpressed coordinates.
    static engine::Rect paintBoundsOf(const engine::RenderBox& box);
};

class ElasticPressState final : public engine::TickerProviderState<ElasticPress> {
public:
    // Swells at a global position (when enabled).
    void press(engine::Offset globalPosition);
    // Pulls toward a global position, enabled or not.
    void drag(engine::Offset globalPosition);
    // Ends the press: the pull springs back, the swell once it has nearly completed.
    void release();
    // Counts a hover entering (true) or leaving (false).
    void hover(bool entered);

    const Spring& lift() const { return *lift_; }
    const Spring& hovering() const { return *hover_; }
    int hoverCount() const { return hoverCount_; }

    void initState() override;
    void didUpdateView(const ElasticPress& old) override;
    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context) override;

private:
    engine::RenderBox* box() const;
    void swellAt(engine::Offset local);
    void pullToward(engine::Offset local);
    void settle();
    void aimHover();

    SpringPtr lift_, hover_, pullX_, pullY_;
    engine::ListenablePtr motion_;
    engine::ListenerId settleListener_ = 0;
    std::optional<int> tracked_;
    int hoverCount_ = 0;
    engine::Offset origin_;
    bool releasing_ = false;
};

// Tells the nearest elastic press above it while the mouse hovers it.
class ElasticHover final : public engine::StatefulView {
public:
    explicit ElasticHover(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// A button in an elastic press whose own press feedback is turned off for every button kind.
class ElasticButton final : public engine::StatelessView {
public:
    explicit ElasticButton(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// ---- the floating navigation dock ----

struct NavigationDockDestination {
    GlyphPtr glyph;
    QString label;
    engine::ViewPtr icon;  // drawn instead of the glyph (28 × 28), untinted by the lens
};

// The pill-shaped bar of the dock: one slot per destination and a lens that marks the
// selected one, lifts while pressed, follows a sliding finger and magnifies under glass.
class FloatingNavigationBar final : public engine::StatefulView {
public:
    FloatingNavigationBar(std::vector<NavigationDockDestination> destinations, int selectedIndex,
                          std::function<void(int)> onSelected, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          destinations(std::move(destinations)),
          selectedIndex(selectedIndex),
          onSelected(std::move(onSelected)) {}
    std::vector<NavigationDockDestination> destinations;
    int selectedIndex;
    std::function<void(int)> onSelected;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The bar floating 21 pixels in from the sides and above the bottom (or the safe area).
class NavigationDock final : public engine::StatelessView {
public:
    NavigationDock(std::vector<NavigationDockDestination> destinations, int selectedIndex,
                   std::function<void(int)> onSelected, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          destinations(std::move(destinations)),
          selectedIndex(selectedIndex),
          onSelected(std::move(onSelected)) {}
    std::vector<NavigationDockDestination> destinations;
    int selectedIndex;
    std::function<void(int)> onSelected;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static double heightOf(engine::BuildContext& context);
    // What pages pad their scrolling content by so the dock never covers it.
    static double insetOf(engine::BuildContext& context);
};

// The two shadows of the dock without glass (stronger in dark schemes).
std::vector<engine::BoxShadow> dockShadows(const ColorScheme& scheme);
// The lifted glass lens's shadow at lift `t`.
std::vector<engine::BoxShadow> lensShadows(const ColorScheme& scheme, double t);

// Which side of the lens a copy of a destination paints.
enum class LensPart { inside, outside, both };

// Paints one destination's content clipped against the lens pill: the outside plain, the
// inside enlarged with the lift and tinted, both leaning with the destination's parallax.
// It follows the springs by repainting only.
class RenderLensTint final : public engine::RenderProxyBox {
public:
    RenderLensTint(LensPart part, SpringPtr lens, double lensWidth, SpringPtr jelly, SpringPtr lift,
                   SpringPtr parallax, int index, std::optional<Color> color,
                   engine::TextDirection direction);
    ~RenderLensTint() override;

    void setPart(LensPart v);
    void setLens(SpringPtr v);
    void setLensWidth(double v);
    void setJelly(SpringPtr v);
    void setLift(SpringPtr v);
    void setParallax(SpringPtr v);
    void setIndex(int v);
    void setColor(std::optional<Color> v);
    void setTextDirection(engine::TextDirection v);

    LensPart part() const { return part_; }
    int index() const { return index_; }
    // The lens pill in this destination's frame.
    engine::Rect lensBounds() const;
    // The lean, and with `factor` the magnification about the centre; none for identity.
    std::optional<engine::Matrix> motion(double factor) const;

    void attach(engine::PipelineOwner* owner) override;
    void detach() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    void applyPaintTransform(const engine::RenderObject& child,
                             engine::Matrix& transform) const override;

    // The reused layers, for inspection: outside clip, inside clip, tint, the two moves.
    const std::shared_ptr<engine::ClipPathLayer>& outsideClip() const { return outsideClip_; }
    const std::shared_ptr<engine::ClipPathLayer>& insideClip() const { return insideClip_; }
    const std::shared_ptr<engine::ColorFilterLayer>& tintLayer() const { return tint_; }
    const std::shared_ptr<engine::TransformLayer>& outsideMove() const { return outsideMove_; }
    const std::shared_ptr<engine::TransformLayer>& insideMove() const { return insideMove_; }

private:
    void follow(const SpringPtr& spring, bool on);
    void swap(SpringPtr& field, SpringPtr v);
    void paintMoved(engine::PaintingContext& context, engine::Offset offset,
                    const std::optional<engine::Matrix>& m,
                    std::shared_ptr<engine::TransformLayer>& layer);
    void paintTinted(engine::PaintingContext& context, engine::Offset offset,
                     const engine::Rect& lens, const std::optional<engine::Matrix>& m);
    void releaseInside();

    LensPart part_;
    SpringPtr lens_;
    double lensWidth_;
    SpringPtr jelly_;
    SpringPtr lift_;
    SpringPtr parallax_;
    int index_;
    std::optional<Color> color_;
    engine::TextDirection direction_;
    std::map<const Spring*, engine::ListenerId> listening_;
    std::shared_ptr<engine::ClipPathLayer> outsideClip_, insideClip_;
    std::shared_ptr<engine::ColorFilterLayer> tint_;
    std::shared_ptr<engine::TransformLayer> outsideMove_, insideMove_;
};

class LensTint final : public engine::SingleChildRenderObjectView {
public:
    LensTint(LensPart part, SpringPtr lens, double lensWidth, SpringPtr jelly, SpringPtr lift,
             SpringPtr parallax, int index, std::optional<Color> color,
             engine::TextDirection direction, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          part(part),
          lens(std::move(lens)),
          lensWidth(lensWidth),
          jelly(std::move(jelly)),
          lift(std::move(lift)),
          parallax(std::move(parallax)),
          index(index),
          color(color),
          direction(direction) {}
    LensPart part;
    SpringPtr lens;
    double lensWidth;
    SpringPtr jelly;
    SpringPtr lift;
    SpringPtr parallax;
    int index;
    std::optional<Color> color;
    engine::TextDirection direction;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

}  // namespace orlith
