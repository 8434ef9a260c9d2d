/*
 * Shows modal alerts and lays them out, from the route down to the row of buttons.
 * showFloatingDialog pushes an AlertRoute and waits for its result; the route drives the page's
 * transition and the barrier's tint from one shared spring animation, so they move together.
 * AlertDialog picks colours for plain or glass frames and stacks title, scrolling content and
 * actions; AlertActions decides which action is default or destructive and where focus starts, and
 * RenderAlertActions puts two actions side by side if both fit, or else stacks them. ElasticPress
 * finds the painted card inside the margins through surfaceRectIn.
 */
#include "orlith_ui/dialog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/focus/actions.h"
#include "engine/focus/focus_view.h"
#include "engine/painting/paint.h"
#include "engine/scrolling/single_child_scroll_view.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

// A critically damped spring: with mass 1 and stiffness (2π / 0.275)², about 522, the damping of
// 2·√stiffness is about 45.7, the smallest value that settles without overshoot. The curve is
// built on first use and shared by every caller.
engine::CurvePtr alertSpring() {
    static const engine::CurvePtr curve = [] {
        const double stiffness = 4 * std::numbers::pi * std::numbers::pi / (0.275 * 0.275);
        return std::make_shared<SpringCurve>(
            engine::SpringDescription{1, stiffness, 2 * std::sqrt(stiffness)},
            kAlertTransitionMillis / 1000.0);
    }();
    return curve;
}

// ---- Route ----

namespace {

// The route's animation along the spring. A run keeps the curve it started with until the
// animation comes to rest, so a pop midway through the opening neither jumps nor flashes.
class AlertSpringAnimation final : public engine::Animation<double> {
public:
    explicit AlertSpringAnimation(engine::DoubleAnimationPtr parent)
        : parent_(std::move(parent)), reverse_(engine::flipped(alertSpring())) {
        // Both listeners capture this bare, so the destructor has to take them off a parent that
        // may live on.
        valueId_ = parent_->addListener([this] { notifyListeners(); });
        statusId_ = parent_->addStatusListener([this](engine::AnimationStatus s) {
            if (s == engine::AnimationStatus::forward || s == engine::AnimationStatus::reverse) {
                // The first direction of a run wins. A pop at half way sends reverse while this
                // still holds forward, so value() stays on the same curve; any status other than
                // forward or reverse ends the run. It is set before listeners are told, so they
                // read the right curve.
                direction_ = direction_.value_or(s);
            } else {
                direction_.reset();
            }
            notifyStatusListeners(s);
        });
    }
    ~AlertSpringAnimation() override {
        parent_->removeListener(valueId_);
        parent_->removeStatusListener(statusId_);
    }
    double value() const override {
        // Until a status change has been heard, for instance when this is built while the parent
        // already runs, the parent's own status decides.
        const bool reverse =
            direction_.value_or(parent_->status()) == engine::AnimationStatus::reverse;
        return (reverse ? reverse_ : alertSpring())->transform(parent_->value());
    }
    engine::AnimationStatus status() const override { return parent_->status(); }

private:
    engine::DoubleAnimationPtr parent_;
    engine::CurvePtr reverse_;
    std::optional<engine::AnimationStatus> direction_;
    engine::ListenerId valueId_ = 0, statusId_ = 0;
};

}  // namespace

std::optional<engine::Color> AlertRoute::barrierColor() const {
    return toEngineColor(barrierColor_);
}

// Made on first need because animation() can still be null, in which case null is returned and a
// later call tries again. Keeping one object also keeps AlertTransition from seeing a new
// animation at each rebuild.
engine::DoubleAnimationPtr AlertRoute::spring() {
    if (!spring_ && animation()) {
        spring_ = std::make_shared<AlertSpringAnimation>(animation());
    }
    return spring_;
}

ViewPtr AlertRoute::buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    engine::SemanticsConfiguration scope;
    scope.scopesRoute = true;
    scope.explicitChildNodes = true;
    // Escape (the dismiss intent of the default shortcuts) asks the route to go, as a tap on
    // the barrier does; a dialog that is not dismissible refuses.
    std::weak_ptr<Route> self = weak_from_this();
    engine::ActionMap dismiss{
        engine::onIntent<engine::DismissIntent>([self](const engine::DismissIntent&) {
            auto r = self.lock();
            // maybePop goes to the navigator and not to this route, so without isCurrent the key
            // could ask another route to leave. The weak pointer keeps the page's action from
            // owning its own route.
            if (r && r->isCurrent() && r->navigator()) {
                r->navigator()->maybePop();
            }
        })};
    return make<engine::Semantics>(
        scope,
        make<engine::Actions>(std::move(dismiss),
                              make<engine::Padding>(media ? media->padding : engine::EdgeInsets{},
                                                    builder_(context))));
}

ViewPtr AlertRoute::buildTransitions(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                                     const engine::DoubleAnimationPtr&, ViewPtr child) {
    return make<AlertTransition>(spring(), std::move(child));
}

ViewPtr AlertRoute::buildModalBarrier(engine::BuildContext&) {
    std::shared_ptr<engine::Animation<engine::Color>> color;
    const engine::Color tint = toEngineColor(barrierColor_);
    // A clear tint needs no animation, so color stays null. The tween starts from the same tint at
    // zero opacity, so only the opacity changes on the way.
    if (tint.alpha() > 0 && spring()) {
        color = engine::animateTween<engine::Color>(
            spring(), std::make_shared<const engine::Tween<engine::Color>>(
                          engine::withOpacity(tint, 0), tint));
    }
    std::weak_ptr<Route> self = weak_from_this();
    ViewPtr barrier = make<engine::ModalBarrier>(color, dismissible_, label_, [self] {
        auto r = self.lock();
        if (r && r->isCurrent() && r->navigator()) {
            r->navigator()->maybePop();
        }
    });
    // Once the route is popping, the barrier takes no more taps, so a second tap during the exit
    // cannot ask for another pop.
    return make<engine::IgnorePointer>(
        barrier, lifecycle() == engine::RouteLifecycle::popping || offstage());
}

// Escape relies on this answer: its handler in buildPage never looks at dismissible_ itself.
engine::RoutePopDisposition AlertRoute::popDisposition() const {
    return dismissible_ ? PopupRoute::popDisposition() : engine::RoutePopDisposition::doNotPop;
}

void AlertRoute::dispose() {
    // Let go before the base class cleans up: if this was the last reference, the listeners come
    // off the route's animation first.
    spring_.reset();
    PopupRoute::dispose();
}

// Ends with the value the route was popped with, or an empty QVariant at once when there is no
// navigator. The context is read only before the wait, so it is not touched while the dialog is
// open.
base::Task<QVariant> showFloatingDialog(ViewPtr dialog, engine::BuildContext& context,
                                        bool dismissible) {
    engine::NavigatorState* navigator = nullptr;
    if (auto* element = dynamic_cast<engine::StatefulElement*>(&context)) {
        navigator = dynamic_cast<engine::NavigatorState*>(&element->state());
    }
    if (!navigator) {
        navigator = engine::Navigator::of(context);
    }
    const ColorScheme& scheme = Theme::of(context)->scheme();
    const QString label = dismissible ? UiLocalizations::of(context).close() : QString();
    const SurfaceLevel level = scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card;
    auto route = std::make_shared<AlertRoute>(
        ColorSchemeExtension::alertScrim(scheme), dismissible, label,
        [dialog, level](engine::BuildContext&) { return make<SurfaceScope>(level, dialog); });
    if (!navigator) {
        co_return QVariant();
    }
    navigator->push(route);
    co_return co_await route->popped();
}

// ---- Transition ----

namespace {

// Opening shrinks the dialog from 1.2 to its own size while it fades in; closing holds the scale
// it had and only fades.
class AlertTransitionState final : public engine::State<AlertTransition> {
public:
    void initState() override { listen(); }
    void didUpdateView(const AlertTransition& old) override {
        if (old.animation != view().animation) {
            if (old.animation) {
                // The old listener goes first, because listen() overwrites statusId_ and the old
                // id would be lost.
                old.animation->removeStatusListener(statusId_);
            }
            listen();
        }
    }
    void dispose() override {
        if (view().animation) {
            view().animation->removeStatusListener(statusId_);
        }
    }
    double scale() const {
        if (frozen_) {
            return *frozen_;
        }
        // At 0 the scale is 1.2, at 0.5 it is 1.1 and at 1 it is 1; with no animation it is 1 as
        // well.
        return 1.2 - 0.2 * (view().animation ? view().animation->value() : 1.0);
    }
    ViewPtr build(engine::BuildContext&) override {
        if (!view().animation) {
            return view().child;
        }
        auto self = weak(this);
        return make<LiquidGlassFade>(
            view().animation, make<engine::AnimatedBuilder>(
                                  view().animation,
                                  [self](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
                                      return self ? engine::Transform::scale(self->scale(), child)
                                                  : child;
                                  },
                                  view().child));
    }

private:
    void listen() {
        if (!view().animation) {
            return;
        }
        statusId_ =
            view().animation->addStatusListener([self = weak(this)](engine::AnimationStatus s) {
                if (!self) {
                    return;
                }
                // A pop at animation value 0.5 freezes the scale at 1.1 for the whole exit. Any
                // other status lifts the freeze, so a reopened or finished run follows the
                // animation again.
                if (s == engine::AnimationStatus::reverse) {
                    self->frozen_ = self->scale();
                } else {
                    self->frozen_.reset();
                }
            });
    }
    std::optional<double> frozen_;
    engine::ListenerId statusId_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> AlertTransition::createState() const {
    return std::make_shared<AlertTransitionState>();
}

// ---- Actions layout ----

void RenderAlertActions::setTextDirection(engine::TextDirection d) {
    if (d != direction_) {
        direction_ = d;
        markNeedsLayout();
    }
}

bool RenderAlertActions::fitsSideBySide(double available) {
    if (children_.size() != 2) {
        return false;
    }
    // Each action has to fit its own half; room left by one does not help the other. If the gap
    // were 8, 308 would leave 150 each, so widths of 160 and 100 stack although together they
    // would fit.
    const double half = std::max(0.0, (available - kGap) / 2);
    return std::all_of(children_.begin(), children_.end(), [&](const engine::RenderBoxPtr& c) {
        return c->getMaxIntrinsicWidth(engine::kInfinity) <= half;
    });
}

// The one place that computes sizes for both real and dry layout, so the two agree. A dry run must
// not lay out children or change sideBySide_, and placing needs a real run, as it reads the
// children's sizes.
engine::Size RenderAlertActions::layoutStep(const engine::BoxConstraints& c, bool dry, bool place) {
    double a = c.maxWidth;
    // Unbounded width falls back to the widest action. Half of that cannot hold the widest one, so
    // two visible actions then stack.
    if (!std::isfinite(a)) {
        a = 0;
        for (const auto& child : children_) {
            a = std::max(a, child->getMaxIntrinsicWidth(engine::kInfinity));
        }
    }
    const bool side = fitsSideBySide(a);
    if (!dry) {
        sideBySide_ = side;
    }
    // Narrower than the gap leaves no room: widths stop at 0 rather than going negative.
    const double w = side ? std::max(0.0, (a - kGap) / 2) : a;
    const engine::BoxConstraints cc(w, w, 0, engine::kInfinity);
    std::vector<double> heights;
    for (const auto& child : children_) {
        if (dry) {
            heights.push_back(child->getDryLayout(cc).height());
        } else {
            child->layout(cc, true);
            heights.push_back(child->size().height());
        }
    }
    // Side by side the taller action sets the height; stacked, the heights add up with a gap
    // between neighbours, so three of 48 give 144 plus two gaps. The emptiness check also keeps
    // size() - 1 from wrapping.
    double h = 0;
    if (!children_.empty()) {
        if (side) {
            h = std::max(heights[0], heights[1]);
        } else {
            for (double x : heights) {
                h += x;
            }
            h += kGap * double(children_.size() - 1);
        }
    }
    if (place && !children_.empty()) {
        const bool rtl = direction_ == engine::TextDirection::rtl;
        if (side) {
            for (size_t i = 0; i < 2; ++i) {
                auto* pd = children_[i]->parentDataAs<engine::BoxParentData>();
                const double cw = children_[i]->size().width();
                // Left to right the first action sits on the left; right to left the test flips
                // and the second does. A shorter action is centred: 48 next to 60 moves down by 6.
                const bool atStart = (i == 0) != rtl;
                pd->offset = engine::Offset(atStart ? 0 : a - cw, (h - heights[i]) / 2);
            }
        } else {
            double y = 0;
            // With two actions the order from the top is second, first; a single one stays put,
            // since 1 % 1 is 0.
            for (size_t k = 1; k <= children_.size(); ++k) {
                const size_t i = k % children_.size();  // second, third, …, last, first
                children_[i]->parentDataAs<engine::BoxParentData>()->offset = engine::Offset(0, y);
                y += heights[i] + kGap;
            }
        }
    }
    return c.constrain(engine::Size(a, h));
}

void RenderAlertActions::performLayout() {
    setSize(layoutStep(constraints(), false, true));
}

engine::Size RenderAlertActions::computeDryLayout(const engine::BoxConstraints& c) {
    return layoutStep(c, true, false);
}

double RenderAlertActions::computeMinIntrinsicWidth(double h) {
    double w = 0;
    for (const auto& c : children_) {
        w = std::max(w, c->getMinIntrinsicWidth(h));
    }
    return w;
}

double RenderAlertActions::computeMaxIntrinsicWidth(double h) {
    double w = 0;
    for (const auto& c : children_) {
        w = std::max(w, c->getMaxIntrinsicWidth(h));
    }
    return w;
}

// Has to choose row or stack and the child width by the same rules as layoutStep, or the height
// promised here would differ from the one laid out.
double RenderAlertActions::intrinsicHeight(double w, bool max) {
    if (children_.empty()) {
        return 0;
    }
    const bool side = fitsSideBySide(w);
    const double cw = side ? std::max(0.0, (w - kGap) / 2) : w;
    auto of = [&](engine::RenderBox& c) {
        return max ? c.getMaxIntrinsicHeight(cw) : c.getMinIntrinsicHeight(cw);
    };
    if (side) {
        return std::max(of(*children_[0]), of(*children_[1]));
    }
    double h = kGap * double(children_.size() - 1);
    for (const auto& c : children_) {
        h += of(*c);
    }
    return h;
}

double RenderAlertActions::computeMinIntrinsicHeight(double w) {
    return intrinsicHeight(w, false);
}

double RenderAlertActions::computeMaxIntrinsicHeight(double w) {
    return intrinsicHeight(w, true);
}

namespace {

class AlertActionsRow final : public engine::MultiChildRenderObjectView {
public:
    using MultiChildRenderObjectView::MultiChildRenderObjectView;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override {
        return std::make_shared<RenderAlertActions>(engine::Directionality::of(context));
    }
    void updateRenderObject(engine::BuildContext& context,
                            engine::RenderObject& ro) const override {
        static_cast<RenderAlertActions&>(ro).setTextDirection(engine::Directionality::of(context));
    }
};

// Draws nothing of its own: it puts a ButtonTheme around the action, and a button below takes its
// colours, size and text from there. Without a glass fill the background comes from the surface
// level raised above the enclosing scope.
class AlertAction final : public engine::StatelessView {
public:
    AlertAction(bool isDefault, bool isDestructive, std::optional<Color> glassFill, ViewPtr child)
        : isDefault(isDefault),
          isDestructive(isDestructive),
          glassFill(glassFill),
          child(std::move(child)) {}
    bool isDefault;
    bool isDestructive;
    std::optional<Color> glassFill;
    ViewPtr child;

    ViewPtr build(engine::BuildContext& context) const override {
        const ThemeDataPtr theme = Theme::of(context);
        const ColorScheme& scheme = theme->scheme();
        const bool dark = scheme.isDark();
        const Color fill = glassFill ? *glassFill
                                     : SurfaceLevelExt::colorOf(
                                           SurfaceContext::raisedSurfaceLevel(context), scheme);
        // Default is tested before destructive, so it would win if both were set; AlertActions
        // never sets both.
        const Color fg = isDefault       ? scheme.onPrimary
                         : isDestructive ? ColorSchemeExtension::destructive(scheme)
                                         : scheme.onSurface;
        const Color bg = isDefault ? scheme.primary : fill;
        // A factor on the alpha the background already has: 0.5 alpha pressed at 0.4 becomes 0.2.
        // The 1.0 means a non-default action in the dark theme keeps its background when pressed.
        const float pressedFactor = isDefault ? (dark ? 0.5f : 0.4f) : (dark ? 1.0f : 0.4f);
        const Color disabledFg = scheme.onSurface.withAlpha(0.38f);
        ButtonStyle style;
        style.foregroundColor = StateValue<Color>([fg, disabledFg](InteractionStates s) {
            return std::optional<Color>(s.has(InteractionState::disabled) ? disabledFg : fg);
        });
        style.backgroundColor = StateValue<Color>(
            [bg, fill, pressedFactor](InteractionStates s) -> std::optional<Color> {
                if (s.has(InteractionState::disabled)) {
                    // Disabled falls back to the plain fill even for the default action, which so
                    // loses its primary colour.
                    return fill;
                }
                if (s.has(InteractionState::pressed)) {
                    return bg.withAlpha(bg.a() * pressedFactor);
                }
                return bg;
            });
        style.overlayColor = StateValue<Color>([fg](InteractionStates s) -> std::optional<Color> {
            // The first match wins, so a focused button keeps its 0.1 tint while hovered or
            // pressed. Pressed without focus clears the tint, since it is tested before hovered.
            if (s.has(InteractionState::focused)) {
                return fg.withAlpha(0.1f);
            }
            if (s.has(InteractionState::pressed)) {
                return fg.withAlpha(0);
            }
            if (s.has(InteractionState::hovered)) {
                return fg.withAlpha(0.08f);
            }
            return std::nullopt;
        });
        engine::TextStyle text = textStyleOf(context, AppTextStyle::body, isDefault);
        if (!isDefault) {
            text.fontWeight = engine::FontWeight::w500;
        }
        style.textStyle = text;
        style.padding = EdgeInsetsGeometry::of(engine::EdgeInsets::symmetric(16, 0));
        style.minimumSize = engine::Size(0, 48);
        style.visualDensity = VisualDensity::standard();
        style.tapTargetSize = TapTargetSize::shrinkWrap;
        style.pressLook = PressLook::none;
        style.ringStandsOff = isDefault;
        // A copy of the inherited theme with only the text style replaced, so the other button
        // styles pass through unchanged.
        ButtonThemeData data = ButtonTheme::of(context);
        data.text = style;
        return make<ButtonTheme>(std::move(data), child);
    }
};

// Places the card in the screen: margins and view insets outside, then the surface, with glass
// round it when asked. The semantics sit on the card and not on the margins.
class AlertFrame final : public engine::StatelessView {
public:
    AlertFrame(Color color, std::optional<SurfaceLevel> level, bool glass, QString title,
               ViewPtr child)
        : color(color),
          level(level),
          glass(glass),
          title(std::move(title)),
          child(std::move(child)) {}
    Color color;
    std::optional<SurfaceLevel> level;  // the frame's level; none on glass
    bool glass;
    QString title;
    ViewPtr child;
    ViewPtr build(engine::BuildContext& context) const override {
        MediaQueryData media =
            MediaQuery::maybeOf(context) ? *MediaQuery::maybeOf(context) : MediaQueryData{};
        // The margins below take up all four insets: a keyboard of 300 gives 324 at the bottom.
        // Only the bottom one stays in the MediaQuery that the card sees.
        const engine::EdgeInsets insets = media.viewInsets;
        media.viewInsets = engine::EdgeInsets{0, 0, 0, insets.bottom};
        Surface::Options o;
        o.color = color;
        o.shape = RoundedSuperellipseBorder{BorderSide::none(), BorderRadius::all(34)};
        o.absorbsHits = true;
        // The actions rise one level above the frame, whatever route the dialog is shown in:
        // on the frame's own level they would be the frame's colour and read as loose text.
        ViewPtr content = level ? make<SurfaceScope>(*level, child) : child;
        ViewPtr surface = make<Surface>(o, content);
        // The radius has to match the 34 of the surface shape. The colour that AlertDialog passes
        // for glass is fully clear, so the glass shows through.
        if (glass) {
            const ColorScheme& scheme = Theme::of(context)->scheme();
            LiquidGlass::Options g;
            g.borderRadius = BorderRadius::all(34);
            g.shadows = menuShadows(scheme);
            g.steadyFrost = true;
            surface = make<LiquidGlass>(LiquidGlassStyle::alert(scheme), g, surface);
        }
        // A screen reader meets a modal dialog named by its title, where the card is.
        engine::SemanticsConfiguration dialog;
        dialog.scopesRoute = true;
        dialog.namesRoute = true;
        dialog.label = title;
        dialog.explicitChildNodes = true;
        surface = make<engine::Semantics>(dialog, surface);
        return make<engine::Padding>(
            engine::EdgeInsets{insets.left + 40, insets.top + 24, insets.right + 40,
                               insets.bottom + 24},
            make<MediaQuery>(
                media, make<engine::Center>(make<engine::ConstrainedBox>(
                           engine::BoxConstraints(280, engine::kInfinity, 0, engine::kInfinity),
                           surface))));
    }
};

// Gives the focus to the first control inside once the dialog is in place, so that Return
// answers at once and Tab moves on to the other actions.
class FocusOnArrival final : public engine::StatefulView {
public:
    explicit FocusOnArrival(ViewPtr child) : child(std::move(child)) {}
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class FocusOnArrivalState final : public engine::State<FocusOnArrival> {
public:
    void initState() override {
        // The focus tree below is not built yet in initState, so the search waits for the frame to
        // end. By then the dialog may be gone, or something inside may already hold the focus,
        // which is left alone.
        context().addPostFrameCallback([self = weak(this)] {
            if (!self || !self->node_.attached() || self->node_.hasFocus()) {
                return;
            }
            for (engine::FocusNode* n : self->node_.traversalDescendants()) {
                if (n->canRequestFocus()) {
                    n->requestFocus();
                    return;
                }
            }
        });
    }
    ViewPtr build(engine::BuildContext&) override {
        engine::FocusOptions o;
        o.focusNode = &node_;
        o.canRequestFocus = false;
        o.skipTraversal = true;
        o.includeSemantics = false;
        return make<engine::Focus>(std::move(o), view().child);
    }

private:
    engine::FocusNode node_{QStringLiteral("dialog action")};
};

std::shared_ptr<engine::StateBase> FocusOnArrival::createState() const {
    return std::make_shared<FocusOnArrivalState>();
}

// Fades the content out along an edge while more of it lies beyond that edge, so a long text
// reads as one that scrolls and not as one cut mid-paragraph.
class ScrollEdgeFade final : public engine::CustomPainter {
public:
    ScrollEdgeFade(engine::ScrollControllerPtr controller, Color color)
        : controller_(std::move(controller)), color_(color) {
        // Scrolling repaints through the controller, without a rebuild; shouldRepaint therefore
        // compares only the controller and the colour.
        repaint = controller_;
    }
    static constexpr double kExtent = 28;
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        engine::ScrollPosition* p = controller_->position();
        if (!p || !p->haveDimensions()) {
            return;
        }
        const engine::Color solid = toEngineColor(color_);
        const engine::Color clear = toEngineColor(color_.withAlpha(0));
        auto fade = [&](double top, bool down) {
            // At most half the height, so the two fades never overlap: a view 40 high gets 20 each
            // instead of 28.
            const double h = std::min(kExtent, size.height() / 2);
            const engine::Rect r(0, down ? size.height() - h : 0, size.width(), h);
            engine::Paint paint;
            paint.shader =
                engine::Shader::linear(engine::Offset(0, r.top()), engine::Offset(0, r.bottom()),
                                       down ? std::vector<engine::Color>{clear, solid}
                                            : std::vector<engine::Color>{solid, clear});
            (void)top;
            canvas.drawRect(r, paint);
        };
        // Half a pixel of slack keeps rounding from showing a fade at rest against an edge.
        // Content that fits has equal extents and gets neither fade.
        if (p->pixels() > p->minScrollExtent() + 0.5) {
            fade(0, false);
        }
        if (p->pixels() < p->maxScrollExtent() - 0.5) {
            fade(0, true);
        }
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const ScrollEdgeFade*>(&old);
        return !o || o->controller_ != controller_ || o->color_ != color_;
    }

private:
    engine::ScrollControllerPtr controller_;
    Color color_;
};

class AlertContent final : public engine::StatefulView {
public:
    AlertContent(ViewPtr child, std::optional<Color> fade) : child(std::move(child)), fade(fade) {}
    ViewPtr child;
    std::optional<Color> fade;  // the frame's colour; none on glass
    std::shared_ptr<engine::StateBase> createState() const override;
};

class AlertContentState final : public engine::State<AlertContent> {
public:
    ViewPtr build(engine::BuildContext&) override {
        engine::ScrollViewOptions o;
        // One controller serves the scroll view and the painter. It lives in the state, so the
        // scroll offset outlasts rebuilds.
        o.controller = controller_;
        ViewPtr scroll =
            make<engine::SingleChildScrollView>(view().child, engine::ScrollAxis::vertical, o);
        if (!view().fade) {
            return scroll;
        }
        return make<engine::CustomPaint>(
            nullptr, scroll, engine::Size(),
            std::make_shared<ScrollEdgeFade>(controller_, *view().fade));
    }

private:
    engine::ScrollControllerPtr controller_ = std::make_shared<engine::ScrollController>();
};

std::shared_ptr<engine::StateBase> AlertContent::createState() const {
    return std::make_shared<AlertContentState>();
}

}  // namespace

ViewPtr AlertActions::build(engine::BuildContext&) const {
    // The focus starts on the default action; in a destructive dialog on the first action
    // unless that is the destructive one, so Return never removes anything by itself.
    const size_t first = destructive ? 0 : actions.size() - 1;
    // With three actions focus goes to index 2, or to index 0 when destructive; a lone destructive
    // action gets none. For an empty list first has wrapped round, but the loop that reads it does
    // not run.
    const bool focusFirst = !actions.empty() && !(destructive && actions.size() == 1);
    std::vector<ViewPtr> wrapped;
    for (size_t i = 0; i < actions.size(); ++i) {
        const bool last = i + 1 == actions.size();
        ViewPtr action = actions[i];
        if (focusFirst && i == first) {
            action = make<FocusOnArrival>(std::move(action));
        }
        // The last action carries the role: primary colours normally, the destructive colour in a
        // destructive dialog. List order is kept here; the row does the placing.
        wrapped.push_back(
            make<AlertAction>(!destructive && last, destructive && last, glassFill, action));
    }
    return make<AlertActionsRow>(std::move(wrapped));
}

ViewPtr AlertDialog::build(engine::BuildContext& context) const {
    const bool glass = LiquidGlassScope::of(context);
    const ColorScheme& scheme = Theme::of(context)->scheme();
    const bool dark = scheme.isDark();
    const std::optional<Color> fill =
        glass ? std::optional<Color>(glassFillOf(scheme)) : std::nullopt;
    const Color frame =
        glass ? scheme.surface.withAlpha(0)
              : SurfaceLevelExt::colorOf(dark ? SurfaceLevel::block : SurfaceLevel::card, scheme);

    // No level on glass has two effects: AlertFrame adds no SurfaceScope, and the content gets no
    // edge fade.
    const std::optional<SurfaceLevel> level =
        glass ? std::nullopt
              : std::optional<SurfaceLevel>(dark ? SurfaceLevel::block : SurfaceLevel::card);

    std::vector<ViewPtr> parts;
    engine::Text::Options heading;
    heading.style = textStyleOf(context, AppTextStyle::headline);
    engine::SemanticsConfiguration header;
    header.isHeader = true;
    parts.push_back(
        make<engine::Padding>(engine::EdgeInsets{30, 21, 30, 0},
                              make<engine::Semantics>(header, make<engine::Text>(title, heading))));
    engine::TextStyle body = textStyleOf(context, AppTextStyle::subheadline);
    body.color = toEngineColor(scheme.onSurfaceVariant.withAlpha(dark ? 1.0f : 0.85f));
    engine::SemanticsConfiguration container;
    container.isSemanticBoundary = true;
    // The only flexible part, so when height runs short the title and the actions keep theirs and
    // the text scrolls.
    parts.push_back(make<engine::Flexible>(make<engine::Padding>(
        engine::EdgeInsets{30, 6, 30, 20},
        make<engine::DefaultTextStyle>(
            body, make<engine::SizedBox>(
                      288.0, std::nullopt,
                      make<engine::Semantics>(
                          container, make<AlertContent>(content, level ? std::optional<Color>(frame)
                                                                       : std::nullopt)))))));
    // The row gets 348 - 32 = 316 of width when the dialog has its full size, which is what
    // decides whether two actions fit side by side.
    if (actions && !actions->empty()) {
        parts.push_back(make<engine::Padding>(engine::EdgeInsets{16, 0, 16, 16},
                                              make<AlertActions>(*actions, fill, destructive)));
    }
    // The content box is 288 wide: with its insets that sets the dialog's width.
    ViewPtr column = make<engine::SizedBox>(
        288.0 + 60, std::nullopt,
        engine::column(std::move(parts), engine::columnConfig(engine::MainAxisAlignment::start,
                                                              engine::CrossAxisAlignment::stretch,
                                                              engine::MainAxisSize::min)));
    ElasticPressOptions press;
    press.edgePull = true;
    press.swell = 4;
    press.pullLimit = 3;
    // The pressed box includes the margins round the card, so the card's own rectangle has to be
    // looked up.
    press.surfaceRectOf = [](const engine::RenderBox& box) { return surfaceRectIn(box); };
    return make<ElasticPress>(make<AlertFrame>(frame, level, glass, title, column), press);
}

// ---- Surface lookup ----

engine::RenderObject* surfaceIn(engine::RenderObject* object) {
    if (!object) {
        return nullptr;
    }
    // Tested before the children, so the outermost surface wins: the card and not a button on it.
    if (SurfaceContext::paintsSurface(*object)) {
        return object;
    }
    engine::RenderObject* found = nullptr;
    object->visitChildren([&](engine::RenderObject& child) {
        if (!found) {
            found = surfaceIn(&child);
        }
    });
    return found;
}

engine::Rect surfaceRectIn(const engine::RenderBox& box) {
    auto* surface =
        dynamic_cast<engine::RenderBox*>(surfaceIn(const_cast<engine::RenderBox*>(&box)));
    const engine::Rect own(engine::Offset(0, 0), box.size());
    // With no surface below, or when the box is the surface, its own bounds serve. Otherwise the
    // surface's rectangle is mapped into the box's coordinates: a 348 by 200 card shifted by (20,
    // 100) gives that size at (20, 100).
    if (!surface || surface == &box) {
        return own;
    }
    const engine::Matrix m = surface->getTransformTo(&box);
    return m.mapRect(engine::Rect(engine::Offset(0, 0), surface->size()));
}

}  // namespace orlith
