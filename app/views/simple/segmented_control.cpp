/*
 * Draws a row of equal labels over a sliding pill and reports presses by index. Two animations run
 * side by side: one moves the pill between positions from -1 to 1, the other blends the label
 * colours from the earlier selection to the new one. Both start in didUpdateView, when the parent
 * passes new options; a press only calls the callback. build therefore reads the selection from
 * the options and takes just the animations and the earlier selection from its own state.
 */
#include "app/views/simple/segmented_control.h"

#include <algorithm>
#include <cmath>

#include "app/views/simple/style.h"
#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/surface.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// The padded line takes over once the text is large: a scaled line of 40 gives max(52, 60) = 60,
// or max(42, 52) = 52 when compact, while a line of 20 gives the floors 52 and 42.
double SegmentedTrack::heightFor(bool compact, double textScale) {
    const double line = metricsOf(SimpleTextStyle::body).lineHeight * textScale;
    return std::max(compact ? 42.0 : 52.0, line + (compact ? 12 : 20));
}

double SegmentedTrack::indicatorPosition(int index, int count) {
    // A single segment has no span to divide, and count - 1 would be zero. With three segments the
    // indices 0, 1 and 2 give -1, 0 and 1.
    if (count <= 1)
        return 0;
    return 2.0 * index / (count - 1) - 1;
}

namespace {

class SegmentedTrackState final : public engine::TickerProviderState<SegmentedTrack> {
public:
    void initState() override {
        const auto& o = view().options;
        // Unbounded because positions run below zero. With nothing selected the controller rests
        // at 0, which stays unseen, as build draws no pill then.
        slide_ = engine::AnimationController::unbounded(
            *this, o.selected ? SegmentedTrack::indicatorPosition(*o.selected,
                                                                  static_cast<int>(o.labels.size()))
                              : 0.0);
        engine::AnimationController::Options f;
        // The fade begins finished, so the first build shows the labels in their final colours.
        f.value = 1;
        f.duration = SegmentedTrack::kLabelFade;
        fade_ = std::make_shared<engine::AnimationController>(*this, f);
        previous_ = o.selected;
    }

    void didUpdateView(const SegmentedTrack& old) override {
        const auto& o = view().options;
        const int n = static_cast<int>(o.labels.size());
        // A change in the number of labels moves the pill too, even with the same index: index 1
        // sits at 1 among two segments and at 0 among three.
        if (o.selected != old.options.selected || o.labels.size() != old.options.labels.size()) {
            if (o.selected) {
                const double target = SegmentedTrack::indicatorPosition(*o.selected, n);
                if (old.options.selected)
                    slide_->animateTo(target, SegmentedTrack::kSlide, engine::curves::easeOutCubic);
                else
                    slide_->setValue(target);  // appears in place
            }
            // Only a new selection restarts the fade, from the labels' earlier look. A cleared
            // selection passes here too: the pill vanishes at once while the old label fades back.
            if (o.selected != old.options.selected) {
                previous_ = old.options.selected;
                fade_->forward(0);
            }
        }
    }

    void dispose() override {
        slide_.reset();
        fade_.reset();
    }

    ViewPtr build(engine::BuildContext& context) override {
        const auto& o = view().options;
        const orlith::ColorScheme scheme = orlith::BuildContextExtension::colorScheme(context);
        const double height =
            SegmentedTrack::heightFor(o.compact, orlith::MediaQuery::textScaleOf(context));
        const orlith::SurfaceLevel level =
            o.compact ? orlith::SurfaceLevel::page
                      : orlith::SurfaceContext::raisedSurfaceLevel(context);
        const orlith::Color track = orlith::SurfaceLevelExt::colorOf(level, scheme);
        const bool rtl = engine::Directionality::of(context) == engine::TextDirection::rtl;
        const int n = static_cast<int>(o.labels.size());
        const engine::TextStyle base = simpleTextStyleOf(context, SimpleTextStyle::body);

        // Copies for the builder lambdas, which run on animation ticks outside this build; they
        // must not refer to o, whose options the parent may replace.
        auto slide = slide_;
        auto fade = fade_;
        const std::optional<int> selected = o.selected, previous = previous_;
        const auto labels = o.labels;
        const auto onChanged = o.onChanged;
        ViewPtr content = make<engine::AnimatedBuilder>(
            fade, [=](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                const double t = fade->value();
                std::vector<ViewPtr> cells;
                for (int i = 0; i < n; ++i) {
                    const double now = selected == i ? 1.0 : 0.0;
                    const double before = previous == i ? 1.0 : 0.0;
                    // This is how far label i is in the selected look. Moving from index 0 to 2,
                    // at t = 0.25 label 0 has 1 + (0 - 1) * 0.25 = 0.75, label 2 has 0.25 and
                    // label 1 stays at 0.
                    const double on = before + (now - before) * t;
                    engine::TextStyle s = base;
                    s.color = orlith::toEngineColor(
                        orlith::lerpColor(scheme.onSurfaceVariant, scheme.onPrimary, on));
                    // The weight does not blend like the colour; it flips at the halfway point.
                    s.fontWeight = on >= 0.5 ? engine::FontWeight::w600 : engine::FontWeight::w400;
                    engine::Text::Options to;
                    to.style = s;
                    to.align = engine::TextAlign::center;
                    to.maxLines = 1;
                    to.overflow = engine::TextOverflow::ellipsis;
                    const bool isSelected = selected == i;
                    orlith::PressSurfaceOptions p;
                    p.color = orlith::colors::transparent;
                    p.shape = orlith::AppShape::pill();
                    p.look = isSelected ? orlith::PressLook::none : orlith::PressLook::ink;
                    p.childFills = true;
                    // The chosen segment stays enabled (a screen reader hears it as selected,
                    // not as unavailable) and focusable; pressing it again changes nothing.
                    p.selected = isSelected;
                    if (onChanged)
                        p.onPressed = isSelected
                                          ? std::function<void()>([] {})
                                          : std::function<void()>([onChanged, i] { onChanged(i); });
                    cells.push_back(make<engine::Expanded>(make<orlith::PressSurface>(
                        p, make<engine::Center>(make<engine::Text>(labels[i], to)))));
                }
                engine::FlexConfig r = engine::rowConfig();
                r.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
                return engine::row(std::move(cells), r);
            });

        std::vector<ViewPtr> layers;
        // No selection means no pill, and n > 0 guards the division by n below.
        if (selected && n > 0) {
            const orlith::Color fill = scheme.primary;
            layers.push_back(Positioned_fill(make<engine::LayoutBuilder>(
                [slide, n, rtl, fill](engine::BuildContext&, const engine::BoxConstraints& c) {
                    const double w = c.maxWidth / n;
                    return ViewPtr(make<engine::AnimatedBuilder>(slide, [slide, w, rtl, fill, c](
                                                                            engine::BuildContext&,
                                                                            const ViewPtr&) {
                        // Maps -1..1 to 0..1, mirrored for right-to-left text because the inset
                        // below counts from the left. In a width of 300 with three cells, index 1
                        // gives f = 0.5 and an inset of 0.5 * (300 - 100) = 100.
                        double f = (slide->value() + 1) / 2;
                        if (rtl)
                            f = 1 - f;
                        orlith::Surface::Options so;
                        so.color = fill;
                        so.shape = orlith::AppShape::pill();
                        return ViewPtr(
                            make<engine::Stack>(std::vector<ViewPtr>{make<engine::Positioned>(
                                engine::Positioned::Insets{f * (c.maxWidth - w), 0, {}, 0, w, {}},
                                make<orlith::Surface>(so, nullptr))}));
                    }));
                })));
        }
        // Pushed last so that the labels lie above the pill.
        layers.push_back(Positioned_fill(content));

        orlith::Surface::Options to;
        to.color = track;
        to.shape = orlith::AppShape::pill();
        return make<engine::SizedBox>(
            std::nullopt, height,
            make<orlith::Surface>(to,
                                  make<engine::Padding>(engine::EdgeInsets::all(5),
                                                        make<engine::Stack>(std::move(layers)))));
    }

private:
    static ViewPtr Positioned_fill(ViewPtr child) {
        return engine::Positioned::fill(std::move(child));
    }

    std::shared_ptr<engine::AnimationController> slide_;
    std::shared_ptr<engine::AnimationController> fade_;
    // The selection that the labels fade away from; empty if nothing was selected before the
    // latest change.
    std::optional<int> previous_;
};

}  // namespace

std::shared_ptr<engine::StateBase> SegmentedTrack::createState() const {
    return std::make_shared<SegmentedTrackState>();
}

}  // namespace velquin
