#pragma once
// The snap bottom sheet of phone-sized views: a popup route presented and dismissed by
// springs, resting at its stops, closing at the speed of the finger that flung it away and
// making a snap sheet below it recede.

#include <QString>
#include <functional>
#include <memory>

#include "engine/navigation/routes.h"
#include "engine/rendering/box.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/deferred_push.h"
#include "orlith_ui/detail/sheet_model.h"
#include "orlith_ui/sheet_navigator.h"
#include "orlith_ui/sheet_scope.h"

namespace orlith {

class SnapSheetRoute final : public DeferredPushLayer<engine::PopupRoute>,
                             public detail::SheetModelRoute,
                             public SheetCoverRouteMixin {
public:
    using Builder =
        std::function<engine::ViewPtr(engine::BuildContext&, const engine::ScrollControllerPtr&)>;
    static constexpr int kTransitionMillis = 500;

    SnapSheetRoute(QString barrierLabel, Builder builder, Color barrierColor,
                   bool fitsContent = false);

    const Builder builder;
    const bool fitsContent;

    std::optional<engine::Color> barrierColor() const override;
    QString barrierLabel() const override { return label_; }
    engine::Duration transitionDuration() const override {
        return engine::fromMillis(kTransitionMillis);
    }
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
    void didChangeNext(engine::Route* next) override;
    void didPopNext(engine::Route* next) override;
    void didChangePrevious(engine::Route* previous) override;
    void dispose() override;

    // How far the snap sheet directly above recedes this one (0 without one).
    const std::shared_ptr<engine::ValueNotifier<double>>& coverReach() const { return coverReach_; }
    const std::shared_ptr<DismissHookNotifier>& dismissHook() const { return dismissHook_; }
    SnapSheetRoute* sheetBelow() const { return sheetBelow_; }
    // Asks the navigator to pop the route if it agrees.
    void dismiss();

    // The model's moves on the presentation.
    double presentation() const override;
    bool closing() const override;
    void dragPresentation(double value) override;
    void restorePresentation(double velocity) override;
    void closeRoute(double velocity) override;

protected:
    engine::SimulationPtr transitionSimulation(bool forward) override;
    engine::ViewPtr buildModalBarrier(engine::BuildContext& context) override;

private:
    engine::SimulationPtr presentationTo(double target, double velocity) const;
    void followNext(engine::Route* next);
    QString label_;
    Color barrierColor_;
    std::shared_ptr<engine::ValueNotifier<double>> coverReach_ =
        std::make_shared<engine::ValueNotifier<double>>(0.0);
    std::shared_ptr<DismissHookNotifier> dismissHook_ =
        std::make_shared<DismissHookNotifier>(nullptr);
    SnapSheetRoute* sheetBelow_ = nullptr;
    std::weak_ptr<engine::Route> below_;
    double closeVelocity_ = 0;
};

// Fills the route's page, lays the sheet out at the model's height and places it with one
// transform: slid in by the presentation, narrowed and lifted while it floats, shrunk and
// raised while a snap sheet above covers it. Only the visible part paints and takes hits.
class RenderSheetViewport final : public engine::RenderProxyBox {
public:
    struct Placement {
        double floatAmount = 0, clipHeight = 0, scale = 1;
        engine::Matrix transform;
    };
    RenderSheetViewport(std::shared_ptr<detail::SheetModel> model, double keyboard,
                        std::optional<DisplayRadii> display,
                        engine::DoubleAnimationPtr presentation, engine::DoubleAnimationPtr cover,
                        std::shared_ptr<engine::ValueNotifier<double>> coverReach,
                        SnapSheetRoute* route);
    ~RenderSheetViewport() override;
    void set(double keyboard, const std::optional<DisplayRadii>& display,
             engine::DoubleAnimationPtr presentation, engine::DoubleAnimationPtr cover,
             std::shared_ptr<engine::ValueNotifier<double>> coverReach);

    Placement placement();
    void performLayout() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    void applyPaintTransform(const engine::RenderObject& child,
                             engine::Matrix& transform) const override;
    void attach(engine::PipelineOwner* owner) override;
    void detach() override;
    // The content render object inside, registered while it is attached.
    struct ContentLink {
        engine::RenderBox* content = nullptr;
        double layoutHeight = -1;
    };
    void setLink(std::shared_ptr<ContentLink> link) { link_ = std::move(link); }

private:
    void listen();
    void unlisten();
    void layoutSheet(double h);
    std::shared_ptr<detail::SheetModel> model_;
    double keyboard_;
    std::optional<DisplayRadii> display_;
    engine::DoubleAnimationPtr presentation_, cover_;
    std::shared_ptr<engine::ValueNotifier<double>> coverReach_;
    SnapSheetRoute* route_;
    std::shared_ptr<ContentLink> link_;
    double sheetHeight_ = 0;
    bool presented_ = false;
    engine::ListenerId modelId_ = 0, presentationId_ = 0, coverId_ = 0, reachId_ = 0;
    std::shared_ptr<engine::TransformLayer> transformLayer_;
    std::shared_ptr<engine::ClipRSuperellipseLayer> clipLayer_;
    engine::Matrix lastTransform_;
};

}  // namespace orlith
