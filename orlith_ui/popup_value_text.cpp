/*
 * Builds a line of text that swaps its value with a short blurred cross-fade. The build method
 * hands the text, keyed by its value, to an AnimatedSwitcher, which keeps outgoing texts alive
 * while their animations run back. BlurFade turns each text's animation into blur and opacity, and
 * ZeroOverflow lets outgoing texts paint without counting towards the size. The size therefore
 * comes from the current text alone, and the surrounding AnimatedSize eases towards it.
 */
#include "orlith_ui/popup_value_text.h"

#include <algorithm>

#include "engine/views/animated_switcher.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/media_query.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

// Fades with the switcher's animation and clears a blur of (1 − value) × 4 as it comes in.
class BlurFade final : public engine::StatelessView {
public:
    BlurFade(engine::DoubleAnimationPtr animation, ViewPtr child)
        : animation(std::move(animation)), child(std::move(child)) {}
    engine::DoubleAnimationPtr animation;
    ViewPtr child;
    ViewPtr build(engine::BuildContext&) const override {
        auto a = animation;
        return make<engine::AnimatedBuilder>(
            animation,
            [a](engine::BuildContext&, const ViewPtr& c) -> ViewPtr {
                // At value 0.25 the child has a blur of sigma 3 and an opacity of 0.25. At 1 the
                // sigma is 0 and the filter is left out, so a settled text is painted sharp.
                const double v = a->value();
                const double sigma = (1 - v) * 4;
                ViewPtr shown = c;
                if (sigma > 0) {
                    shown =
                        make<engine::ImageFiltered>(engine::ImageFilter::blur(sigma, sigma), shown);
                }
                return make<engine::Opacity>(std::clamp(v, 0.0, 1.0), shown);
            },
            child);
    }
};

// Takes no room; its child, laid out freely, overflows from the alignment point.
class RenderZeroOverflow final : public engine::RenderProxyBox {
public:
    engine::Alignment alignment = engine::Alignment::center();
    void performLayout() override {
        // Under the Stack's loose constraints the smallest size is zero. The child gets unbounded
        // constraints instead, so an outgoing text keeps its natural width, and its size is then
        // read by childOffset.
        setSize(constraints().smallest());
        if (child()) {
            child()->layout(engine::BoxConstraints(0, engine::kInfinity, 0, engine::kInfinity),
                            true);
        }
    }
    // For a zero-size box, a child of 80 by 20 and centre-right alignment, this gives (-80, -10):
    // the child's right edge lies on the box and the rest overflows to the left.
    engine::Offset childOffset() const {
        return child() ? alignment.alongOffset(size() - child()->size()) : engine::Offset();
    }
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        if (child()) {
            context.paintChild(*child(), offset + childOffset());
        }
    }
    bool hitTestChildren(engine::HitTestResult&, engine::Offset) override { return false; }
    // Uses the same offset as paint, so coordinates mapped through this box agree with where the
    // child is drawn.
    void applyPaintTransform(const engine::RenderObject&, engine::Matrix& t) const override {
        const engine::Offset o = childOffset();
        t = engine::Matrix::fromTranslate(o.x(), o.y()) * t;
    }
};

class ZeroOverflow final : public engine::SingleChildRenderObjectView {
public:
    ZeroOverflow(engine::AlignmentGeometry alignment, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), alignment(alignment) {}
    engine::AlignmentGeometry alignment;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override {
        auto r = std::make_shared<RenderZeroOverflow>();
        r->alignment = alignment.resolve(engine::Directionality::of(context));
        return r;
    }
    void updateRenderObject(engine::BuildContext& context,
                            engine::RenderObject& ro) const override {
        static_cast<RenderZeroOverflow&>(ro).alignment =
            alignment.resolve(engine::Directionality::of(context));
        // Alignment is read while painting and never in performLayout, so a change needs a repaint
        // but no new layout.
        ro.markNeedsPaint();
    }
};

}  // namespace

ViewPtr PopupValueText::build(engine::BuildContext& context) const {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    // Without media data the motion runs at its normal length; with animations disabled the fade
    // and the resize both take zero time.
    const engine::Duration motion =
        media && media->disableAnimations ? engine::Duration(0) : engine::fromMillis(kMotionMillis);
    const engine::AlignmentDirectional end = engine::AlignmentDirectional::centerEnd();
    engine::Text::Options o;
    if (style) {
        o.style = *style;
    }
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    o.softWrap = false;
    ViewPtr text =
        make<engine::KeyedSubtree>(make<engine::Text>(value, o), engine::valueKey(value));

    engine::AnimatedSwitcher::Options s;
    s.duration = motion;
    // Of the 300 ms, an incoming text stays hidden for the first 90. An outgoing one runs from 1
    // back to 0 and is gone at 0.6, after 120 ms, so the two overlap only briefly.
    s.switchInCurve = std::make_shared<engine::Interval>(0.3, 1.0, engine::curves::easeOut);
    s.switchOutCurve = std::make_shared<engine::Interval>(0.6, 1.0, engine::curves::easeIn);
    s.transitionBuilder = [](ViewPtr child, engine::DoubleAnimationPtr animation) -> ViewPtr {
        return make<BlurFade>(std::move(animation), std::move(child));
    };
    s.layoutBuilder = [end](ViewPtr current, std::vector<ViewPtr> previous) -> ViewPtr {
        std::vector<ViewPtr> children;
        for (ViewPtr& p : previous) {
            // Outgoing texts take no room and overflow from the end edge.
            children.push_back(make<ZeroOverflow>(end, std::move(p)));
        }
        if (current) {
            // Added last, so it paints above the outgoing texts. It is also the one child with a
            // size of its own, which makes the Stack as wide as the new text at once.
            children.push_back(std::move(current));
        }
        return make<engine::Stack>(std::move(children), end, engine::StackFit::loose,
                                   engine::Clip::none);
    };
    return make<engine::AnimatedSize>(make<engine::AnimatedSwitcher>(s, text), motion,
                                      std::make_shared<engine::Cubic>(0.215, 0.61, 0.355, 1.0),
                                      end);
}

}  // namespace orlith
