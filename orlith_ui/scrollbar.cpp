/*
 * Wraps a scrollable in the engine's raw scroll bar and drives that bar's look and thumb movement
 * from one state object. Two animations feed the build: emphasis follows hover and drag, presence
 * follows the sheet's open notifier, and their ticks trigger a rebuild that restyles the bar
 * through styleFor. Thumb gestures arrive as press start, update and end; update hands back a
 * position that may trail the real pointer. The scrubbing flag set on the scroll position at the
 * start is cleared at the end of the press or on disposal.
 */
#include "orlith_ui/scrollbar.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/animation/animation.h"
#include "engine/scrolling/scroll_behavior.h"
#include "engine/scrolling/scrollbar.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/scroll_configuration.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::make;
using engine::Offset;
using engine::ViewPtr;

namespace {

constexpr auto kFade = std::chrono::milliseconds(250);
constexpr auto kTimeToFade = std::chrono::milliseconds(1200);
constexpr auto kEmphasis = std::chrono::milliseconds(120);

// The bar that owns a controller adds none a second time for it; others defer outward.
class OwnBarScrollBehavior final : public engine::ScrollBehavior {
public:
    OwnBarScrollBehavior(engine::ScrollBehaviorPtr outer, engine::ScrollControllerPtr controller)
        : outer_(std::move(outer)), controller_(std::move(controller)) {}
    std::set<engine::PointerDeviceKind> dragDevices() const override {
        return outer_ ? outer_->dragDevices() : ScrollBehavior::dragDevices();
    }
    ViewPtr buildScrollbar(engine::BuildContext& context, ViewPtr child,
                           const engine::ScrollableDetails& details) const override {
        // A scrollable driven by the same controller gets its child back bare, because the
        // enclosing Scrollbar already draws its bar. A nested list with another controller still
        // gets whatever the outer behaviour builds.
        if (details.controller == controller_ || !outer_)
            return child;
        return outer_->buildScrollbar(context, std::move(child), details);
    }
    ViewPtr buildOverscrollIndicator(engine::BuildContext& context, ViewPtr child,
                                     const engine::ScrollableDetails& details) const override {
        return outer_ ? outer_->buildOverscrollIndicator(context, std::move(child), details)
                      : child;
    }
    engine::KeyboardDismissBehavior keyboardDismissBehavior() const override {
        return engine::KeyboardDismissBehavior::manual;
    }
    bool shouldNotify(const ScrollBehavior& old) const override {
        // The cast needs old to be of this same class, so callers must compare types first. The
        // typeid test below gives the outer pair that guarantee before the question is passed on.
        const auto& o = static_cast<const OwnBarScrollBehavior&>(old);
        if (o.controller_ != controller_)
            return true;
        if (!o.outer_ || !outer_)
            return o.outer_ != outer_;
        if (typeid(*o.outer_) != typeid(*outer_))
            return true;
        return outer_->shouldNotify(*o.outer_);
    }

private:
    engine::ScrollBehaviorPtr outer_;
    engine::ScrollControllerPtr controller_;
};

class ScrollbarState final : public engine::TickerProviderState<Scrollbar> {
public:
    void initState() override {
        engine::AnimationController::Options emphasis;
        emphasis.duration = kEmphasis;
        emphasis_ = std::make_shared<engine::AnimationController>(*this, emphasis);
        emphasisCurve_ = std::make_shared<engine::CurvedAnimation>(
            emphasis_, std::make_shared<engine::Cubic>(0.0, 0.0, 0.58, 1.0));
        engine::AnimationController::Options presence;
        presence.duration = kFade;
        presence_ = std::make_shared<engine::AnimationController>(*this, presence);
        // Starts fully shown, and is set before the listeners are attached so that it does not ask
        // for a rebuild from within initState.
        presence_->setValue(1);
        auto repaint = [self = weak(this)] {
            if (auto* s = self.get())
                s->setState([] {});
        };
        emphasis_->addListener(repaint);
        presence_->addListener(repaint);
    }
    void didChangeDependencies() override { watchSheet(); }
    void didUpdateView(const Scrollbar&) override { watchSheet(); }
    void dispose() override {
        // Ending the scrub first clears the flag on a scroll position that may outlive this state,
        // as when the bar is removed in mid-drag.
        endScrub();
        unwatch();
        presence_.reset();
        emphasisCurve_.reset();
        emphasis_.reset();
        engine::TickerProviderState<Scrollbar>::dispose();
    }

    ViewPtr build(engine::BuildContext& context) override {
        const Scrollbar& v = view();
        ThemeDataPtr theme = Theme::of(context);
        platform_ = theme->platform();
        const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::padding);
        engine::EdgeInsets safe = media ? media->padding : engine::EdgeInsets{};
        // The style already adds the safe area, so only the part of the floating bar below it
        // counts. A bar of 64 over a safe top of 24 gives 40, and 24 + 40 = 64 in total; a bar
        // shorter than the safe area adds 0.
        double clearance = std::max(FloatingBarScope::of(context).value_or(0) - safe.top, 0.0);
        engine::EdgeInsets insets = v.extraInsets;
        insets.top += clearance;
        engine::ScrollbarStyle style =
            Scrollbar::styleFor(theme->scheme(), emphasisCurve_->value(), presence_->value(),
                                {safe.left + insets.left, safe.top + insets.top,
                                 safe.right + insets.right, safe.bottom + insets.bottom});

        ViewPtr child = v.child;
        if (v.ownBehavior)
            child = make<engine::ScrollBehaviorScope>(
                std::make_shared<OwnBarScrollBehavior>(engine::ScrollBehaviorScope::of(context),
                                                       v.controller),
                child);
        auto self = weak(this);
        // Counts as hidden only once the fade has run down to 0, so the raw bar's last argument
        // stays true while the bar is still fading out.
        bool hidden = sheetHides_ && presence_->value() == 0;
        auto raw = std::make_shared<engine::RawScrollbar>(child, style, false, !hidden);
        raw->timeToFade = kTimeToFade;
        raw->fadeDuration = kFade;
        raw->onHoverChanged = [self](bool over) {
            if (auto* s = self.get())
                s->hover(over);
        };
        raw->thumbHooks.onPressStart = [self](Offset at) {
            if (auto* s = self.get())
                s->pressStart(at);
        };
        raw->thumbHooks.onPressUpdate = [self](Offset at) {
            auto* s = self.get();
            return s ? s->pressUpdate(at) : at;
        };
        raw->thumbHooks.onPressEnd = [self] {
            if (auto* s = self.get())
                s->pressEnd();
        };
        return raw;
    }

private:
    void syncEmphasis() {
        if (hovering_ || dragging_)
            emphasis_->forward();
        else
            emphasis_->reverse();
    }
    void hover(bool over) {
        if (over == hovering_)
            return;
        hovering_ = over;
        syncEmphasis();
    }

    // Does work only when the controller's notifier differs from the watched one. A controller
    // that is no SheetOpenSource yields null, which leaves the bar shown. After a switch, presence
    // jumps to its end value instead of fading.
    void watchSheet() {
        std::shared_ptr<SheetOpenSource::OpenNotifier> next;
        if (auto* source = dynamic_cast<const SheetOpenSource*>(view().controller.get()))
            next = source->sheetOpen();
        if (next == watched_)
            return;
        unwatch();
        watched_ = next;
        if (watched_)
            listener_ = watched_->addListener([self = weak(this)] {
                if (auto* s = self.get())
                    s->syncSheet();
            });
        sheetHides_ = hides();
        presence_->setValue(sheetHides_ ? 0 : 1);
    }
    void unwatch() {
        if (watched_ && listener_)
            watched_->removeListener(listener_);
        watched_.reset();
        listener_ = 0;
    }
    // An unset value does not hide the bar; only an explicit false does. A drag in progress
    // overrides the sheet, so the thumb does not vanish under the pointer.
    bool hides() const {
        if (dragging_ || !watched_)
            return false;
        return watched_->value() == std::optional<bool>(false);
    }
    void syncSheet() {
        bool next = hides();
        if (next == sheetHides_)
            return;
        setState([&] { sheetHides_ = next; });
        if (next)
            presence_->reverse();
        else
            presence_->forward();
    }

    // Does nothing without a controller or when soleOf finds no position. The weak pointer to the
    // front position later tells whether the raw pointer may still be used.
    void beginScrub() {
        if (!view().controller)
            return;
        if (ScrubbableScrollPosition* p = ScrubbableScrollPosition::soleOf(*view().controller)) {
            p->setScrubbing(true);
            scrubbed_ = p;
            scrubbedPosition_ = view().controller->positions().front();
        }
    }
    void endScrub() {
        // The position is checked alive before its flag is cleared.
        if (scrubbed_ && !scrubbedPosition_.expired())
            scrubbed_->setScrubbing(false);
        scrubbed_ = nullptr;
        scrubbedPosition_.reset();
    }

    void pressStart(Offset at) {
        beginScrub();
        dragging_ = true;
        origin_ = last_ = lastEffective_ = at;
        rate_ = 1;
        syncEmphasis();
    }
    // Adds scaled steps to the last returned point instead of scaling the whole distance, so a
    // rate change does not make the thumb jump. On a touch platform, press at (300, 100) and move
    // to (300, 140): rate 1, y is 140. Moving on to (240, 180) is 60 sideways, rate 0.5, so y
    // becomes 140 + 40 * 0.5 = 160. Returning to (300, 180) adds 0 and y stays 160.
    Offset pressUpdate(Offset p) {
        if (!origin_ || !last_ || !lastEffective_)
            return p;
        double d = std::abs(p.x() - origin_->x());
        double rate = Scrollbar::scrubRateFor(platform_, d);
        Offset effective(p.x(), lastEffective_->y() + (p.y() - last_->y()) * rate);
        last_ = p;
        lastEffective_ = effective;
        rate_ = rate;
        return effective;
    }
    void pressEnd() {
        // Cleared before syncSheet runs, since hides() reports false during a drag; a sheet that
        // stopped being open meanwhile starts the fade only now.
        dragging_ = false;
        origin_ = last_ = lastEffective_ = std::nullopt;
        rate_ = 1;
        syncEmphasis();
        endScrub();
        syncSheet();
    }

    std::shared_ptr<engine::AnimationController> emphasis_, presence_;
    std::shared_ptr<engine::CurvedAnimation> emphasisCurve_;
    std::shared_ptr<SheetOpenSource::OpenNotifier> watched_;
    engine::ListenerId listener_ = 0;
    bool sheetHides_ = false;
    TargetPlatform platform_ = TargetPlatform::linux;
    bool hovering_ = false, dragging_ = false;
    // Set together on press and cleared together on release: where the press began, the last real
    // pointer position, and the last position returned to the raw bar.
    std::optional<Offset> origin_, last_, lastEffective_;
    double rate_ = 1;
    ScrubbableScrollPosition* scrubbed_ = nullptr;
    std::weak_ptr<engine::ScrollPosition> scrubbedPosition_;
};

}  // namespace

std::shared_ptr<engine::StateBase> Scrollbar::createState() const {
    return std::make_shared<ScrollbarState>();
}

// Emphasis moves opacity and thickness linearly, then presence scales the opacity alone. In a
// light scheme e = 0.5 gives 0.25 + 0.25 * 0.5 = 0.375 and a thickness of 8; presence 0.5 halves
// the opacity to 0.1875.
engine::ScrollbarStyle Scrollbar::styleFor(const ColorScheme& scheme, double e, double presence,
                                           engine::EdgeInsets padding) {
    bool dark = scheme.brightness == Brightness::dark;
    double rest = dark ? 0.35 : 0.25, emphasized = dark ? 0.65 : 0.5;
    double alpha = rest + (emphasized - rest) * e;
    double thickness = kRestThickness + (kEmphasizedThickness - kRestThickness) * e;
    engine::ScrollbarStyle style;
    style.thickness = thickness;
    style.radius = engine::Radius::circular(thickness / 2);  // a pill
    style.thumbColor = toEngineColor(scheme.onSurface.withAlpha(float(alpha * presence)));
    style.minOverscrollLength = 48;
    style.mainAxisMargin = 0;
    style.crossAxisMargin = 2;
    style.padding = padding;
    return style;
}

double Scrollbar::scrubRateFor(TargetPlatform platform, double sideways) {
    if (!isTouchPlatform(platform))
        return 1;
    static constexpr double kRates[] = {1.0, 0.5, 0.25, 0.125};
    // Steps are 48 wide and the last is open-ended: 100 gives floor(2.08) = 2 and rate 0.25, while
    // 500 gives 10, clamped to 3, and rate 0.125.
    int step = std::clamp(int(std::floor(sideways / 48)), 0, 3);
    return kRates[step];
}

}  // namespace orlith
