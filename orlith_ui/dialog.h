#pragma once
// Alert dialogs: a centred card with a title, a scrollable content and a row of actions,
// pushed as a popup route over the alert scrim. It springs in from 120 % while fading in and
// fades out at the scale it had when closing began. Two short actions stand side by side;
// otherwise the actions stack, the first one at the bottom.

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "base/task.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"

namespace orlith {

// A route that hosts further dialogs: they are pushed on its navigator.
class AlertHostRoute {
public:
    virtual ~AlertHostRoute() = default;
};

// Pushes `dialog` on the navigator of `context` (the navigator itself when `context` is one)
// over the alert scrim. The result is the pop result (invalid when the barrier, Escape or the
// close label dismissed it). A dialog that is not dismissible refuses every pop the user asks
// for: only its actions close it.
base::Task<QVariant> showFloatingDialog(engine::ViewPtr dialog, engine::BuildContext& context,
                                        bool dismissible = true);

// The motion of alert-like routes: 404 ms along a critically damped spring of 275 ms, the same
// curve flipped in reverse.
engine::CurvePtr alertSpring();
constexpr int kAlertTransitionMillis = 404;

class AlertRoute final : public engine::PopupRoute, public AlertHostRoute {
public:
    using PageBuilder = std::function<engine::ViewPtr(engine::BuildContext&)>;
    AlertRoute(Color barrierColor, bool dismissible, QString barrierLabel, PageBuilder builder)
        : PopupRoute({}),
          barrierColor_(barrierColor),
          dismissible_(dismissible),
          label_(std::move(barrierLabel)),
          builder_(std::move(builder)) {}

    bool barrierDismissible() const override { return dismissible_; }
    engine::RoutePopDisposition popDisposition() const override;
    std::optional<engine::Color> barrierColor() const override;
    QString barrierLabel() const override { return label_; }
    engine::Duration transitionDuration() const override {
        return engine::fromMillis(kAlertTransitionMillis);
    }
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
    engine::ViewPtr buildTransitions(engine::BuildContext& context,
                                     const engine::DoubleAnimationPtr& animation,
                                     const engine::DoubleAnimationPtr& secondary,
                                     engine::ViewPtr child) override;
    void dispose() override;

    // The route's animation along the alert spring (flipped in reverse).
    engine::DoubleAnimationPtr spring();

protected:
    engine::ViewPtr buildModalBarrier(engine::BuildContext& context) override;

private:
    Color barrierColor_;
    bool dismissible_;
    QString label_;
    PageBuilder builder_;
    engine::DoubleAnimationPtr spring_;
};

// Scales its child by 1.2 − 0.2 × the animation while it opens and keeps the scale it had when
// a reverse run began; fades with the animation.
class AlertTransition final : public engine::StatefulView {
public:
    AlertTransition(engine::DoubleAnimationPtr animation, engine::ViewPtr child,
                    engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), animation(std::move(animation)), child(std::move(child)) {}
    engine::DoubleAnimationPtr animation;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Lays out dialog actions: exactly two that each fit (a − 8) / 2 side by side, the first at the
// start; otherwise stacked full width 8 apart, second, third, …, last, first from the top.
class RenderAlertActions final : public engine::RenderBoxContainer {
public:
    static constexpr double kGap = 8;
    explicit RenderAlertActions(engine::TextDirection direction) : direction_(direction) {}
    void setTextDirection(engine::TextDirection d);
    engine::TextDirection textDirection() const { return direction_; }
    // Whether the last layout put the actions side by side.
    bool sideBySide() const { return sideBySide_; }

    void performLayout() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        defaultPaint(context, offset);
    }
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override {
        return defaultHitTestChildren(result, position);
    }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    engine::Size computeDryLayout(const engine::BoxConstraints& c) override;

private:
    engine::Size layoutStep(const engine::BoxConstraints& c, bool dry, bool place);
    bool fitsSideBySide(double available);
    double intrinsicHeight(double w, bool max);
    engine::TextDirection direction_;
    bool sideBySide_ = false;
};

class AlertActions final : public engine::StatelessView {
public:
    AlertActions(std::vector<engine::ViewPtr> actions, std::optional<Color> glassFill = {},
                 bool destructive = false, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          actions(std::move(actions)),
          glassFill(glassFill),
          destructive(destructive) {}
    std::vector<engine::ViewPtr> actions;
    std::optional<Color> glassFill;  // none without glass
    bool destructive;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class AlertDialog final : public engine::StatelessView {
public:
    AlertDialog(QString title, engine::ViewPtr content,
                std::optional<std::vector<engine::ViewPtr>> actions = std::nullopt,
                bool destructive = false, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          title(std::move(title)),
          content(std::move(content)),
          actions(std::move(actions)),
          destructive(destructive) {}
    QString title;
    engine::ViewPtr content;
    std::optional<std::vector<engine::ViewPtr>> actions;
    bool destructive;  // the last action is destructive instead of default
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The first shape-painting surface (a physical shape) at or below `object`, depth first.
engine::RenderObject* surfaceIn(engine::RenderObject* object);
// Its bounds in `box`'s coordinates; the box's own bounds without one.
engine::Rect surfaceRectIn(const engine::RenderBox& box);

}  // namespace orlith
