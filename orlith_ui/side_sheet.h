#pragma once
// The side sheet of wide layouts: a full-height panel that slides in from the right over a
// fading barrier, 40 % of the screen wide within 360..560, telling the barrier's semantics
// which strip it covers.

#include <QString>
#include <functional>
#include <memory>

#include "engine/navigation/routes.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/drag_back.h"
#include "orlith_ui/sheet_navigator.h"

namespace orlith {

// clamp(0.4 × width, 360, 560).
double sideSheetWidthFor(double screenWidth);

class ModalSideSheetRoute final : public DragBackLayer<engine::PopupRoute>,
                                  public SheetCoverRouteMixin {
public:
    using Builder = std::function<engine::ViewPtr(engine::BuildContext&)>;
    static constexpr int kForwardMillis = 300;
    static constexpr int kReverseMillis = 200;

    ModalSideSheetRoute(Builder builder, bool allowDragBack, Color scrim, QString closeLabel,
                        QString tapHint)
        : DragBackLayer<engine::PopupRoute>(engine::RouteSettings{}),
          builder(std::move(builder)),
          allowDragBack(allowDragBack),
          scrim_(scrim),
          closeLabel_(std::move(closeLabel)),
          tapHint_(std::move(tapHint)) {}

    Builder builder;
    const bool allowDragBack;

    std::optional<engine::Color> barrierColor() const override;
    QString barrierLabel() const override { return closeLabel_; }
    bool dragBackAllowed() const override { return allowDragBack; }
    engine::Duration transitionDuration() const override {
        return engine::fromMillis(kForwardMillis);
    }
    engine::Duration reverseTransitionDuration() const override {
        return engine::fromMillis(kReverseMillis);
    }
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
    void didChangePrevious(engine::Route* previous) override;
    void dispose() override;

    // The part of the screen the sheet covers, as insets of the barrier's semantics area.
    const std::shared_ptr<engine::ValueNotifier<engine::EdgeInsets>>& clipDetails() const {
        return clipDetails_;
    }
    // False when `insets` are the current ones; otherwise takes them.
    bool didChangeBarrierSemanticsClip(const engine::EdgeInsets& insets);
    // How often the sheet's reported size changed.
    int sizeReports() const { return sizeReports_; }

protected:
    engine::ViewPtr buildModalBarrier(engine::BuildContext& context) override;

private:
    friend class SideSheetSizeReport;
    Color scrim_;
    QString closeLabel_, tapHint_;
    std::shared_ptr<engine::ValueNotifier<engine::EdgeInsets>> clipDetails_ =
        std::make_shared<engine::ValueNotifier<engine::EdgeInsets>>(engine::EdgeInsets{});
    std::shared_ptr<engine::Size> lastSize_ = std::make_shared<engine::Size>(0, 0);
    int sizeReports_ = 0;
};

// The sheet's panel: the page colour, square, swallowing hits; its subtree keeps its state
// when the sheet rebuilds.
class SideSheet final : public engine::StatefulView {
public:
    SideSheet(ModalSideSheetRoute::Builder builder, Color background, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), builder(std::move(builder)), background(background) {}
    ModalSideSheetRoute::Builder builder;
    Color background;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
