#pragma once
// Paints a popup growing out of its anchor: a drop the size of the anchor swells on springs
// into the popup's card, pulling a smaller drop with the anchor's picture along on a goo neck.
// A popup with a source closes the same way back into the anchor; one without shrinks to 80 %
// toward its anchor and fades. Once open it paints the popup alone, adding no layer.

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/foundation/listenable.h"
#include "engine/rendering/decoration.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/popup.h"

namespace orlith {

using SourceImagePtr = std::shared_ptr<engine::ValueNotifier<std::shared_ptr<const QImage>>>;

// The dark line and shine along the edge of a glass popup and of its menu's cards.
LiquidGlassRim popupRimOf(const ColorScheme& scheme);

// The looks of a popup's glass: the blob goes from the regular look to the menu's.
struct PopupGlass {
    bool standard = false;  // the glass quality is standard
    LiquidGlassStyle regular;
    LiquidGlassRim rim;
    LiquidGlassStyle menu;
    friend bool operator==(const PopupGlass&, const PopupGlass&) = default;
};

class PopupMorph final : public engine::SingleChildRenderObjectView {
public:
    struct Options {
        engine::Rect anchor;  // in the popup layout's coordinates
        engine::DoubleAnimationPtr animation;
        BoolNotifierPtr platter;
        PopupSurfacePtr surface;
        Color sourceColor = colors::transparent;
        SourceImagePtr sourceImage;  // none: the popup has no source
        bool bareSource = false;
        Color surfaceColor;
        std::vector<engine::BoxShadow> shadows;
        std::optional<PopupGlass> glass;  // none: glass is off
    };
    PopupMorph(Options options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          options(std::move(options)) {}
    Options options;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override;
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override;

    static constexpr double kOpenSeconds = 0.45;
    static constexpr double kDismissSeconds = 0.5;

    // The blob at `seconds` into the opening toward `target`, from the drop `drop`.
    struct Opening {
        std::optional<engine::Rect> source;
        engine::Rect body;
        double progress = 0, radius = 0;
    };
    static Opening openingOf(const engine::Rect& drop, const engine::Rect& target, double seconds,
                             bool hasSource);
    // (t/p)^k · e^((1 − t/p)·k): 0 at 0, exactly 1 at t = p.
    static double bump(double t, double peak, double k);
};

class RenderPopupMorph final : public engine::RenderProxyBox {
public:
    explicit RenderPopupMorph(PopupMorph::Options options);
    ~RenderPopupMorph() override;
    // The glass pane while the blob shows on glass.
    const LiquidGlassPane* pane() const { return pane_.get(); }
    void setOptions(PopupMorph::Options options);
    void attach(engine::PipelineOwner* owner) override;
    void detach() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;

private:
    struct Frame {
        bool platter = false;
        double time = 0;
    };
    void listen();
    void unlisten();
    void statusChanged(engine::AnimationStatus status);
    std::optional<Frame> frame() const;
    engine::Rect localAnchor() const;
    engine::Rect dropAnchor() const;
    engine::Rect glyphIn(const engine::Rect& s) const;
    const QImage* picture() const;
    void paintFrame(engine::PaintingContext& context, engine::Offset offset,
                    std::optional<Frame> frame);
    void paintReturn(engine::PaintingContext& context, engine::Offset offset,
                     std::optional<Frame> frame, double x);
    void paintShadows(engine::Canvas& canvas, const engine::Path& path, const engine::Rect& rect,
                      double radius, double strength);
    void paintContent(engine::PaintingContext& context, engine::Offset offset,
                      const engine::Matrix& m, double opacity, double blur);
    void paintSource(engine::Canvas& canvas, const engine::Rect& destination, double opacity,
                     double blur);
    LiquidGlassPane& ensurePane();
    void clearPane();

    PopupMorph::Options options_;
    engine::ListenerId tickId_ = 0, statusId_ = 0, platterId_ = 0, imageId_ = 0;
    bool listening_ = false;
    std::optional<Frame> returnFrame_;
    double returnStart_ = 1;
    std::optional<engine::Rect> returnCard_;
    std::unique_ptr<LiquidGlassPane> pane_;
};

}  // namespace orlith
