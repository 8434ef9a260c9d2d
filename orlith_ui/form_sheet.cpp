/*
 * Shows a modal card centred over the page, with a tinted barrier behind it and optional toolbar
 * pieces for its content. The route wraps its animation in one spring curve that moves the card
 * and fades the barrier together. The card itself makes room for safe insets and the keyboard,
 * then hides the keyboard inset from its content. A press on the barrier goes through the
 * navigator, and only while the sheet is the current route.
 */
#include "orlith_ui/form_sheet.h"

#include <algorithm>

#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/views/basic.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

const RoundedSuperellipseBorder& formSheetShape() {
    static const RoundedSuperellipseBorder shape{BorderSide::none(), BorderRadius::all(34)};
    return shape;
}

bool isSheetPage(engine::BuildContext& context) {
    (void)engine::Navigator::of(context);
    return false;
}

// The height factor of 1 keeps the row as tall as the pill, so the handle takes 6 + 4 = 10 in
// height. That equals the spacer the toolbar uses in its place, and the bar below sits at the same
// height either way.
ViewPtr SheetDragHandle::build(engine::BuildContext& context) const {
    const Color color = Theme::of(context)->scheme().onSurfaceVariant;
    return make<engine::Padding>(
        engine::EdgeInsets{0, 6, 0, 0},
        make<engine::Align>(
            engine::Alignment::center(),
            make<engine::SizedBox>(
                28.0, 4.0,
                make<Surface>(
                    Surface::Options{
                        color, RoundedSuperellipseBorder{BorderSide::none(), BorderRadius::all(2)},
                        engine::Clip::none, 0, std::nullopt, false},
                    nullptr)),
            std::nullopt, 1.0));
}

ViewPtr SheetToolBar::build(engine::BuildContext& context) const {
    ViewPtr top = showsHandle && !isSheetPage(context)
                      ? ViewPtr(make<SheetDragHandle>())
                      : ViewPtr(make<engine::SizedBox>(std::nullopt, 10.0));
    ViewPtr column = make<engine::Flex>(
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min),
        std::vector<ViewPtr>{top, bar ? bar : make<engine::SizedBox>(std::nullopt, 0.0),
                             make<engine::SizedBox>(std::nullopt, 10.0)});
    if (!showsHandle) {
        return column;
    }
    // The listener has no callbacks; its opaque hit testing makes the whole strip, gaps included,
    // a target for pointers.
    return make<engine::Listener>(engine::PointerCallbacks{}, std::move(column),
                                  engine::HitTestBehavior::opaque);
}

ViewPtr WithoutKeyboard::build(engine::BuildContext& context) const {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    if (!media) {
        return child;
    }
    // Works on a copy, so everything but the view insets reaches the child unchanged. The sheet's
    // outer padding already includes the keyboard, and content that also padded for it would leave
    // the space twice.
    MediaQueryData data = *media;
    data.viewInsets = {};
    return make<MediaQuery>(data, child);
}

// ---- route ----

std::optional<engine::Color> FormSheetRoute::barrierColor() const {
    return toEngineColor(scrim_);
}

engine::DoubleAnimationPtr FormSheetRoute::spring() {
    // Built on first use, because the route may not have its animation yet; until then callers get
    // null. The same object is returned afterwards.
    if (!spring_ && animation()) {
        spring_ = std::make_shared<engine::CurvedAnimation>(animation(), alertSpring(),
                                                            engine::flipped(alertSpring()));
    }
    return spring_;
}

ViewPtr FormSheetRoute::buildPage(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                                  const engine::DoubleAnimationPtr&) {
    return make<ElevatedSurfaceTheme>(make<FormSheet>(dismissHook_, builder_));
}

ViewPtr FormSheetRoute::buildTransitions(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                                         const engine::DoubleAnimationPtr&, ViewPtr child) {
    // Uses the shared spring instead of the animation passed in, which keeps the card in step with
    // the barrier.
    return make<AlertTransition>(spring(), std::move(child));
}

void FormSheetRoute::onBarrierDismiss() {
    if (navigator()) {
        navigator()->maybePop();
    }
}

ViewPtr FormSheetRoute::buildModalBarrier(engine::BuildContext&) {
    std::shared_ptr<engine::Animation<engine::Color>> color;
    const engine::Color tint = toEngineColor(scrim_);
    // Without a visible tint or a spring, or while offstage, the colour stays null but the barrier
    // is still built and still takes presses when onstage.
    if (tint.alpha() > 0 && spring() && !offstage()) {
        color = engine::animateTween<engine::Color>(
            spring(), std::make_shared<const engine::Tween<engine::Color>>(
                          engine::withOpacity(tint, 0), tint));
    }
    // Held weakly so that the barrier's callback does not keep the route alive; a press after the
    // route is gone does nothing.
    std::weak_ptr<Route> self = weak_from_this();
    ViewPtr barrier = make<engine::ModalBarrier>(color, true, closeLabel_, [self] {
        if (auto r = std::dynamic_pointer_cast<FormSheetRoute>(self.lock())) {
            // With another route on top, a press must not pop that one on this sheet's behalf.
            if (r->isCurrent()) {
                r->onBarrierDismiss();
            }
        }
    });
    // While the sheet animates out, further presses are ignored, so a double tap cannot also pop
    // the route beneath.
    return make<engine::IgnorePointer>(
        barrier, lifecycle() == engine::RouteLifecycle::popping || offstage());
}

void FormSheetRoute::didChangePrevious(engine::Route* previous) {
    PopupRoute::didChangePrevious(previous);
    coverPrevious(*this, previous);
}

void FormSheetRoute::dispose() {
    // Balances the coverPrevious call above. The curve is released before the base teardown
    // because it is built on the route's animation.
    uncover(*this);
    spring_.reset();
    PopupRoute::dispose();
}

// ---- card ----

ViewPtr FormSheet::build(engine::BuildContext& context) const {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    const engine::EdgeInsets safe = media ? media->padding : engine::EdgeInsets{};
    const double keyboard = media ? media->viewInsets.bottom : 0.0;
    const Color page = SurfaceLevelExt::colorOf(SurfaceLevel::page, Theme::of(context)->scheme());
    // Copied into locals because the builder below runs later, when this view object may have been
    // replaced.
    const auto hook = dismissHook;
    const auto build = builder;
    ViewPtr content = make<WithoutKeyboard>(make<SheetProvider>(
        SheetType::formSheet,
        make<SheetDismissScope>(
            hook, make<engine::Builder>([build](engine::BuildContext& c) { return build(c); }))));
    ViewPtr card = make<Surface>(
        Surface::Options{page, formSheetShape(), engine::Clip::antiAlias, 0, std::nullopt, true},
        std::move(content));
    // The card asks for its full maximum width and narrows when the window offers less; its height
    // follows the content up to the cap.
    card = make<engine::ConstrainedBox>(
        engine::BoxConstraints{0, kFormSheetMaxWidth, 0, kFormSheetMaxHeight},
        make<engine::SizedBox>(kFormSheetMaxWidth, std::nullopt, std::move(card)));
    engine::SemanticsConfiguration scope;
    scope.scopesRoute = true;
    scope.explicitChildNodes = true;
    // The keyboard adds to the bottom padding, and the card is centred in what remains. With the
    // other insets unchanged, a keyboard 300 high lifts a card that still fits by 150.
    return make<engine::Semantics>(
        scope, make<engine::Padding>(
                   engine::EdgeInsets{safe.left + kFormSheetMargin, safe.top + kFormSheetMargin,
                                      safe.right + kFormSheetMargin,
                                      safe.bottom + keyboard + kFormSheetMargin},
                   make<engine::Center>(std::move(card))));
}

}  // namespace orlith
