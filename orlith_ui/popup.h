#pragma once
// Popups beside the view that opened them. The placement keeps a popup within the window's
// insets plus 16 and, once placed, pins its top-right corner while its own size changes (a
// submenu unfolding), as long as anchor, insets, placement, avoided rect and window stay put.
// The anchored popup route shows the popup over the page: modal popups block the page and a
// tap outside only closes them; non-modal ones close on any press or wheel outside and let it
// through.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/listenable.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"

namespace orlith {

enum class PopupPlacement {
    // Right edge on the anchor's right edge, top 8 above the anchor's top.
    overAnchorEnd,
    // Left edge on the anchor's left edge, under it (flipped above when there is no room).
    belowPoint,
};

std::string toString(PopupPlacement placement);  // "PopupPlacement.belowPoint"
std::optional<PopupPlacement> popupPlacementFromName(const std::string& name);

class PopupLayoutDelegate;

// The last placement of one route: who placed, in what overlay size, at which top-right point.
class PopupPin {
public:
    void hold(std::shared_ptr<const PopupLayoutDelegate> delegate, engine::Size overlay,
              engine::Offset topRight);
    std::optional<engine::Offset> topRightFor(const PopupLayoutDelegate& delegate,
                                              engine::Size overlay) const;

private:
    std::shared_ptr<const PopupLayoutDelegate> delegate_;
    engine::Size size_{0, 0};
    engine::Offset topRight_;
};
using PopupPinPtr = std::shared_ptr<PopupPin>;

class PopupLayoutDelegate final : public engine::SingleChildLayoutDelegate {
public:
    static constexpr double kMargin = 16;
    PopupLayoutDelegate(engine::Rect anchor, engine::EdgeInsets insets, PopupPlacement placement,
                        std::optional<engine::Rect> avoid, PopupPinPtr pin)
        : anchor(anchor), insets(insets), placement(placement), avoid(avoid), pin(std::move(pin)) {}
    engine::Rect anchor;        // in the overlay's coordinates
    engine::EdgeInsets insets;  // the media's padding plus its view insets
    PopupPlacement placement;
    std::optional<engine::Rect> avoid;
    PopupPinPtr pin;  // may be null: nothing is pinned

    // The insets plus 16 on every side.
    engine::EdgeInsets margins() const;
    // The popup's top-left for an overlay and a popup size; holds the pin when it was free.
    engine::Offset place(engine::Size overlay, engine::Size popup) const;
    bool placesLike(const PopupLayoutDelegate& other) const;

    engine::BoxConstraints getConstraintsForChild(const engine::BoxConstraints& c) const override;
    engine::Offset getPositionForChild(engine::Size size, engine::Size childSize) const override {
        return place(size, childSize);
    }
    bool shouldRelayout(const engine::SingleChildLayoutDelegate& old) const override;
};

using BoolNotifierPtr = std::shared_ptr<engine::ValueNotifier<bool>>;

// The press that opened a popup, while it is still down: the anchor forwards it, the menu
// fills the slots. Empty slots are skipped.
struct CarriedPress {
    std::function<void(engine::Offset)> slide, release;
    std::function<void()> cancel;
};
using CarriedPressPtr = std::shared_ptr<CarriedPress>;

// Where the menu's topmost card is, in the coordinates of the given render object.
struct PopupSurface {
    std::function<std::optional<engine::Rect>(const engine::RenderObject&)> topCardIn;
};
using PopupSurfacePtr = std::shared_ptr<PopupSurface>;

// What a popup's content reads from its route.
class PopupScope final : public engine::InheritedView {
public:
    using RunPicked = std::function<void(std::function<void()>)>;
    PopupScope(BoolNotifierPtr platter, CarriedPressPtr carried, PopupSurfacePtr surface,
               RunPicked runPicked, const void* pickOwner, engine::ViewPtr child)
        : InheritedView(std::move(child)),
          platter(std::move(platter)),
          carried(std::move(carried)),
          surface(std::move(surface)),
          runPicked(std::move(runPicked)),
          pickOwner(pickOwner) {}
    BoolNotifierPtr platter;
    CarriedPressPtr carried;
    PopupSurfacePtr surface;
    RunPicked runPicked;
    const void* pickOwner;  // the route behind runPicked, for comparing
    bool updateShouldNotify(const engine::InheritedView& old) const override;
    static const PopupScope* maybeOf(engine::BuildContext& context);
};

// Sent up by a menu that opens a submenu: the route leaves its platter to the menu's cards.
class PopupUnfoldNotification final : public engine::Notification {};

// Shows `builder`'s popup beside an anchor rect of the navigator's coordinates.
class AnchoredPopupRoute final : public engine::PopupRoute {
public:
    using AnchorRect = std::function<std::optional<engine::Rect>()>;
    struct Options {
        bool modal = true;
        std::optional<engine::Rect> avoid;
        // Set for popups that grow out of an anchor's picture; they close more slowly and run
        // a picked action once they are gone.
        bool hasSource = false;
        // The anchor's picture once captured (with hasSource) and its surface colour.
        std::shared_ptr<engine::ValueNotifier<std::shared_ptr<const QImage>>> sourceImage;
        Color sourceColor = colors::transparent;
        // The anchor paints no surface: the drop starts a little larger than it.
        bool bareSource = false;
        // The anchor lies inside an elevated surface theme: so does the popup.
        bool elevated = false;
    };
    AnchoredPopupRoute(AnchorRect anchorRect, QString barrierLabel,
                       std::function<engine::ViewPtr(engine::BuildContext&)> builder,
                       PopupPlacement placement, Options options);

    static constexpr int kOpenMillis = 450;
    engine::Duration transitionDuration() const override { return engine::fromMillis(kOpenMillis); }
    engine::Duration reverseTransitionDuration() const override;
    QString barrierLabel() const override { return label_; }
    std::optional<engine::Color> barrierColor() const override { return std::nullopt; }
    bool didPop(const QVariant& result) override;
    void install() override;
    void dispose() override;

    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
    engine::ViewPtr buildTransitions(engine::BuildContext& context,
                                     const engine::DoubleAnimationPtr& animation,
                                     const engine::DoubleAnimationPtr& secondary,
                                     engine::ViewPtr child) override;

    // Runs a picked entry's action: at once without a source, else once the route is gone.
    void runPicked(std::function<void()> action);
    // Pops the route when it is the current one.
    void handleDismiss();
    bool modal() const { return options_.modal; }
    bool hasSource() const { return options_.hasSource; }
    // True while the popup's body is painted by the morph rather than the menu's cards.
    const BoolNotifierPtr& platter() const { return platter_; }
    const BoolNotifierPtr& unfolded() const { return unfolded_; }
    const CarriedPressPtr& carriedPress() const { return carried_; }
    const PopupSurfacePtr& surface() const { return surface_; }

protected:
    engine::ViewPtr buildModalBarrier(engine::BuildContext& context) override;

private:
    void updatePlatter();
    std::vector<std::function<void()>> picked_;  // waiting for the route to be gone
    BoolNotifierPtr platter_ = std::make_shared<engine::ValueNotifier<bool>>(true);
    BoolNotifierPtr unfolded_ = std::make_shared<engine::ValueNotifier<bool>>(false);
    CarriedPressPtr carried_ = std::make_shared<CarriedPress>();
    PopupSurfacePtr surface_ = std::make_shared<PopupSurface>();
    engine::ListenerId tickId_ = 0, statusId_ = 0, unfoldedId_ = 0;

    AnchorRect anchorRect_;
    QString label_;
    std::function<engine::ViewPtr(engine::BuildContext&)> builder_;
    PopupPlacement placement_;
    Options options_;
    PopupPinPtr pin_ = std::make_shared<PopupPin>();
};

}  // namespace orlith
