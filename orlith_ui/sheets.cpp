/*
 * Opens content in the form that suits the view: a snap bottom sheet or a page on a mobile view,
 * otherwise a side sheet, a form sheet or a page. The sheet openers read the scrim colour and
 * labels from the context, wrap the caller's builder in a route and hand it to pushOn, which waits
 * until the route is popped. Pages go through BaseNavigator instead.
 */
#include "orlith_ui/sheets.h"

#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/form_sheet.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/sheet_navigator.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/side_sheet.h"
#include "orlith_ui/snap_sheet.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

Color scrimOf(engine::BuildContext& context) {
    return ColorSchemeExtension::alertScrim(Theme::of(context)->scheme());
}

// The arguments are taken by value because they live on in the coroutine while it waits. Without a
// navigator the task finishes with an invalid QVariant and the route is never pushed.
base::Task<QVariant> pushOn(engine::NavigatorState* navigator, engine::RoutePtr route) {
    if (!navigator) {
        co_return QVariant();
    }
    // Passed on without a move: the route is still needed for popped(), and this reference keeps
    // it alive during the wait.
    navigator->push(route);
    co_return co_await route->popped();
}

// Not a coroutine itself: whatever is needed from the context is read before it returns, so no
// reference to the context is carried into the wait.
base::Task<QVariant> showBottomSheet(engine::BuildContext& context, SheetBuilder builder) {
    auto route = std::make_shared<SnapSheetRoute>(
        UiLocalizations::of(context).close(),
        [builder](engine::BuildContext& c, const engine::ScrollControllerPtr&) {
            return builder(c);
        },
        scrimOf(context), true);
    return pushOn(sheetNavigatorOf(context), std::move(route));
}

base::Task<QVariant> showSideSheet(engine::BuildContext& context, SheetBuilder builder,
                                   bool allowDragBack = true) {
    return showModalSideSheet(
        context,
        [builder](engine::BuildContext&) -> ViewPtr {
            // The inner Builder gives the caller's builder a context below the provider; with the
            // outer context, SheetProvider::of would not find this scope.
            return make<SheetProvider>(
                SheetType::sideSheet,
                make<engine::Builder>([builder](engine::BuildContext& in) { return builder(in); }));
        },
        scrimOf(context), allowDragBack);
}

}  // namespace

base::Task<QVariant> showSheet(engine::BuildContext& context, SheetBuilder builder) {
    if (BuildContextExtension::isMobileView(context)) {
        return showBottomSheet(context, std::move(builder));
    }
    // Relies on the default allowDragBack of true, whereas showExtend passes its own setting,
    // which is false unless the caller sets it.
    return showSideSheet(context, std::move(builder));
}

base::Task<QVariant> showFormSheet(engine::BuildContext& context, SheetBuilder builder) {
    if (BuildContextExtension::isMobileView(context)) {
        return showBottomSheet(context, std::move(builder));
    }
    auto route = std::make_shared<FormSheetRoute>(
        scrimOf(context), UiLocalizations::of(context).close(), std::move(builder));
    return pushOn(sheetNavigatorOf(context), std::move(route));
}

base::Task<QVariant> showExtend(engine::BuildContext& context, SheetBuilder builder,
                                ExtendProps props) {
    if (BuildContextExtension::isMobileView(context) || props.preferPage) {
        // Even a plain page gets a provider, so content that asks for its sheet type finds page
        // instead of null.
        ViewPtr page = make<SheetProvider>(
            SheetType::page,
            make<engine::Builder>([builder](engine::BuildContext& c) { return builder(c); }));
        return BaseNavigator::push(context, std::move(page), props.allowDragBack);
    }
    return showSideSheet(context, std::move(builder), props.allowDragBack);
}

base::Task<QVariant> showModalSideSheet(engine::BuildContext& context, SheetBuilder builder,
                                        Color barrierColor, bool allowDragBack) {
    const QString close = UiLocalizations::of(context).close();
    // No SheetProvider is added here: showSideSheet wraps its builder before calling, and a direct
    // caller that wants one has to do the same.
    auto route = std::make_shared<ModalSideSheetRoute>(std::move(builder), allowDragBack,
                                                       barrierColor, close, close);
    return pushOn(sheetNavigatorOf(context), std::move(route));
}

}  // namespace orlith
