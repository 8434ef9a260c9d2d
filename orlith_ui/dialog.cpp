#include "orlith_ui/dialog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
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
        valueId_ = parent_->addListener([this] { notifyListeners(); });
        statusId_ = parent_->addStatusListener([this](engine::AnimationStatus s) {
            if (s == engine::AnimationStatus::forward || s == engine::AnimationStatus::reverse) {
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

engine::DoubleAnimationPtr AlertRoute::spring() {
    if (!spring_ && animation()) {
        spring_ = std::make_shared<AlertSpringAnimation>(animation());
    }
    return spring_;
}

ViewPtr AlertRoute::buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    return make<engine::Padding>(media ? media->padding : engine::EdgeInsets{}, builder_(context));
}

ViewPtr AlertRoute::buildTransitions(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                                     const engine::DoubleAnimationPtr&, ViewPtr child) {
    return make<AlertTransition>(spring(), std::move(child));
}

ViewPtr AlertRoute::buildModalBarrier(engine::BuildContext&) {
    std::shared_ptr<engine::Animation<engine::Color>> color;
    const engine::Color tint = toEngineColor(barrierColor_);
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
    return make<engine::IgnorePointer>(
        barrier, lifecycle() == engine::RouteLifecycle::popping || offstage());
}

void AlertRoute::dispose() {
    spring_.reset();
    PopupRoute::dispose();
}

base::Task<QVariant> showFloatingDialog(ViewPtr dialog, engine::BuildContext& context,
                                        bool dismissible) {
    engine::NavigatorState* navigator = engine::Navigator::of(context);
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

class AlertTransitionState final : public engine::State<AlertTransition> {
public:
    void initState() override { listen(); }
    void didUpdateView(const AlertTransition& old) override {
        if (old.animation != view().animation) {
            if (old.animation) {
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
    const double half = std::max(0.0, (available - kGap) / 2);
    return std::all_of(children_.begin(), children_.end(), [&](const engine::RenderBoxPtr& c) {
        return c->getMaxIntrinsicWidth(engine::kInfinity) <= half;
    });
}

engine::Size RenderAlertActions::layoutStep(const engine::BoxConstraints& c, bool dry, bool place) {
    double a = c.maxWidth;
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
                const bool atStart = (i == 0) != rtl;
                pd->offset = engine::Offset(atStart ? 0 : a - cw, (h - heights[i]) / 2);
            }
        } else {
            double y = 0;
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
        const Color fg = isDefault       ? scheme.onPrimary
                         : isDestructive ? ColorSchemeExtension::destructive(scheme)
                                         : scheme.onSurface;
        const Color bg = isDefault ? scheme.primary : fill;
        const float pressedFactor = isDefault ? (dark ? 0.5f : 0.4f) : (dark ? 1.0f : 0.4f);
        const Color disabledFg = scheme.onSurface.withAlpha(0.38f);
        ButtonStyle style;
        style.foregroundColor = StateValue<Color>([fg, disabledFg](InteractionStates s) {
            return std::optional<Color>(s.has(InteractionState::disabled) ? disabledFg : fg);
        });
        style.backgroundColor = StateValue<Color>(
            [bg, fill, pressedFactor](InteractionStates s) -> std::optional<Color> {
                if (s.has(InteractionState::disabled)) {
                    return fill;
                }
                if (s.has(InteractionState::pressed)) {
                    return bg.withAlpha(bg.a() * pressedFactor);
                }
                return bg;
            });
        style.overlayColor = StateValue<Color>([fg](InteractionStates s) -> std::optional<Color> {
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
        ButtonThemeData data = ButtonTheme::of(context);
        data.text = style;
        return make<ButtonTheme>(std::move(data), child);
    }
};

class AlertFrame final : public engine::StatelessView {
public:
    AlertFrame(Color color, bool glass, ViewPtr child)
        : color(color), glass(glass), child(std::move(child)) {}
    Color color;
    bool glass;
    ViewPtr child;
    ViewPtr build(engine::BuildContext& context) const override {
        MediaQueryData media =
            MediaQuery::maybeOf(context) ? *MediaQuery::maybeOf(context) : MediaQueryData{};
        const engine::EdgeInsets insets = media.viewInsets;
        media.viewInsets = engine::EdgeInsets{0, 0, 0, insets.bottom};
        Surface::Options o;
        o.color = color;
        o.shape = RoundedSuperellipseBorder{BorderSide::none(), BorderRadius::all(34)};
        o.absorbsHits = true;
        ViewPtr surface = make<Surface>(o, child);
        if (glass) {
            const ColorScheme& scheme = Theme::of(context)->scheme();
            LiquidGlass::Options g;
            g.borderRadius = BorderRadius::all(34);
            g.shadows = menuShadows(scheme);
            g.steadyFrost = true;
            surface = make<LiquidGlass>(LiquidGlassStyle::alert(scheme), g, surface);
        }
        return make<engine::Padding>(
            engine::EdgeInsets{insets.left + 40, insets.top + 24, insets.right + 40,
                               insets.bottom + 24},
            make<MediaQuery>(
                media, make<engine::Center>(make<engine::ConstrainedBox>(
                           engine::BoxConstraints(280, engine::kInfinity, 0, engine::kInfinity),
                           surface))));
    }
};

}  // namespace

ViewPtr AlertActions::build(engine::BuildContext&) const {
    std::vector<ViewPtr> wrapped;
    for (size_t i = 0; i < actions.size(); ++i) {
        const bool last = i + 1 == actions.size();
        wrapped.push_back(
            make<AlertAction>(!destructive && last, destructive && last, glassFill, actions[i]));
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

    std::vector<ViewPtr> parts;
    engine::Text::Options heading;
    heading.style = textStyleOf(context, AppTextStyle::headline);
    parts.push_back(make<engine::Padding>(engine::EdgeInsets{30, 21, 30, 0},
                                          make<engine::Text>(title, heading)));
    engine::TextStyle body = textStyleOf(context, AppTextStyle::subheadline);
    body.color = toEngineColor(scheme.onSurfaceVariant.withAlpha(dark ? 1.0f : 0.85f));
    parts.push_back(make<engine::Flexible>(make<engine::Padding>(
        engine::EdgeInsets{30, 6, 30, 20},
        make<engine::DefaultTextStyle>(
            body, make<engine::SizedBox>(288.0, std::nullopt,
                                         make<engine::SingleChildScrollView>(content))))));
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
    press.surfaceRectOf = [](const engine::RenderBox& box) { return surfaceRectIn(box); };
    return make<ElasticPress>(make<AlertFrame>(frame, glass, column), press);
}

// ---- Surface lookup ----

engine::RenderObject* surfaceIn(engine::RenderObject* object) {
    if (!object) {
        return nullptr;
    }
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
    if (!surface || surface == &box) {
        return own;
    }
    const engine::Matrix m = surface->getTransformTo(&box);
    return m.mapRect(engine::Rect(engine::Offset(0, 0), surface->size()));
}

}  // namespace orlith
