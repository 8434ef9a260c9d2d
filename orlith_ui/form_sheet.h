#pragma once
// The form sheet of wide layouts (a centred card of at most 440 × 720 over the alert scrim,
// kept clear of the soft keyboard, with the alert motion) and the header a page carries in a
// sheet: its top bar, under a drag handle in bottom sheets.

#include <QString>

#include "engine/navigation/routes.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/sheet_navigator.h"
#include "orlith_ui/sheet_scope.h"

namespace orlith {

inline constexpr double kFormSheetMaxWidth = 440;
inline constexpr double kFormSheetMaxHeight = 720;
inline constexpr double kFormSheetMargin = 40;

// Radius 34 on every corner.
const RoundedSuperellipseBorder& formSheetShape();

// Whether the page of `context` is itself a sheet page; never, here.
bool isSheetPage(engine::BuildContext& context);

// A 28 × 4 bar, 6 below the top, centred.
class SheetDragHandle final : public engine::StatelessView {
public:
    explicit SheetDragHandle(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A sheet page's header: the handle (or 10 of space), the bar, 10 of space. With the handle
// every point of it takes hits, so a drag starting on it moves the sheet.
class SheetToolBar final : public engine::StatelessView {
public:
    SheetToolBar(engine::ViewPtr bar, bool showsHandle, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), bar(std::move(bar)), showsHandle(showsHandle) {}
    engine::ViewPtr bar;
    bool showsHandle;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class FormSheetRoute final : public engine::PopupRoute,
                             public AlertHostRoute,
                             public SheetCoverRouteMixin {
public:
    using Builder = std::function<engine::ViewPtr(engine::BuildContext&)>;
    FormSheetRoute(Color scrim, QString closeLabel, Builder builder)
        : PopupRoute({}),
          scrim_(scrim),
          closeLabel_(std::move(closeLabel)),
          builder_(std::move(builder)) {}

    std::optional<engine::Color> barrierColor() const override;
    QString barrierLabel() const override { return closeLabel_; }
    engine::Duration transitionDuration() const override {
        return engine::fromMillis(kAlertTransitionMillis);
    }
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
    engine::ViewPtr buildTransitions(engine::BuildContext& context,
                                     const engine::DoubleAnimationPtr& animation,
                                     const engine::DoubleAnimationPtr& secondary,
                                     engine::ViewPtr child) override;
    void didChangePrevious(engine::Route* previous) override;
    void dispose() override;

    const std::shared_ptr<DismissHookNotifier>& dismissHook() const { return dismissHook_; }
    // Asks the navigator, when there is one, to pop the route if it agrees.
    void onBarrierDismiss();

protected:
    engine::ViewPtr buildModalBarrier(engine::BuildContext& context) override;

private:
    engine::DoubleAnimationPtr spring();
    Color scrim_;
    QString closeLabel_;
    Builder builder_;
    std::shared_ptr<DismissHookNotifier> dismissHook_ =
        std::make_shared<DismissHookNotifier>(nullptr);
    engine::DoubleAnimationPtr spring_;
};

// The form sheet's card around the content, in the space the route's page gets.
class FormSheet final : public engine::StatelessView {
public:
    FormSheet(std::shared_ptr<DismissHookNotifier> dismissHook, FormSheetRoute::Builder builder,
              engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          dismissHook(std::move(dismissHook)),
          builder(std::move(builder)) {}
    std::shared_ptr<DismissHookNotifier> dismissHook;
    FormSheetRoute::Builder builder;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The media with the keyboard inset removed, for content whose container handles it.
class WithoutKeyboard final : public engine::StatelessView {
public:
    explicit WithoutKeyboard(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
