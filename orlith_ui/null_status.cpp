/*
 * Shows what a page has in place of content, from the loading slot to an animated status picture,
 * and cross-fades between those slots and the content itself. NullStatusSwitcherState turns the
 * view's flags into a slot and gives it a key, so a new slot starts the switch animation. A
 * NullStatus in that slot stacks an EmptyIllustration and its texts with staggered entrances.
 * EmptyIllustrationState picks a random look once and owns the controller; IllustrationPainter
 * reads that controller while painting, so the entrance runs without rebuilding views. Outlines
 * and morphs sit in function-local caches that all painters share.
 */
#include "orlith_ui/null_status.h"

#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "base/timer.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/deferred_push.h"
#include "orlith_ui/detail/animated_transform.h"
#include "orlith_ui/detail/illustration_motion.h"
#include "orlith_ui/detail/slot_switcher.h"
#include "orlith_ui/detail/status_entrance.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_painter.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/shapes/morph.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {
namespace {

using detail::AccentKind;
using detail::Entrance;
using engine::make;
using engine::ViewPtr;
constexpr double kPi = std::numbers::pi;

// Gives NaN when there is no media query above the context; isTall is written to accept that.
double screenHeightOf(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::size);
    return media ? media->size.height() : std::nan("");
}

// At least 560 high, which an unknown height counts as.
bool isTall(double height) {
    // The negated form matters: a comparison with NaN is false, so !(NaN < 560) is true, while
    // height >= 560 would make an unknown height short. Exactly 560 counts as tall, 559 does not.
    return !(height < 560);
}

// ---- The illustration ----

std::mt19937& randomEngine() {
    // Seeded once, on the first call, then shared by all picks.
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

// Both ends are included, so pick(4) gives 0, 1, 2 or 3. The count must be at least 1, since the
// distribution needs its lower bound not to exceed its upper one.
int pick(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(randomEngine());
}

// The length must agree with the pick(4) in EmptyIllustrationState::initState. Being static, the
// array keeps the same polygon objects for the whole run, which lets pathOf and morphTo use their
// addresses as cache keys.
const std::array<RoundedPolygonPtr, 4>& illustrationShapes() {
    static const std::array<RoundedPolygonPtr, 4> shapes{
        MaterialShapes::circle(), MaterialShapes::cookie9Sided(), MaterialShapes::cookie12Sided(),
        RoundedPolygon::rectangle(0.9, 0.9, CornerRounding{0.28, 1}, 0.5, 0.5)};
    return shapes;
}

// Paths and morphs are made once per shape; the shapes live for the process.
const engine::Path& pathOf(const RoundedPolygonPtr& shape) {
    // The key is a bare address, so the entry also holds a shared pointer to the polygon: that
    // keeps the address from being reused by another shape while the entry exists. Map nodes do
    // not move on insertion, so references handed out earlier stay valid.
    static std::map<const RoundedPolygon*, std::pair<RoundedPolygonPtr, engine::Path>> paths;
    auto it = paths.find(shape.get());
    if (it == paths.end()) {
        it = paths.emplace(shape.get(), std::pair{shape, toPath(*shape)}).first;
    }
    return it->second.second;
}

// The morph starts at the circle for any target, so the target's address alone identifies it.
// Progress 0 is the circle and 1 the given shape; when the circle itself was picked, the outline
// simply stays round. Ownership works as in pathOf.
const Morph& morphTo(const RoundedPolygonPtr& shape) {
    static std::map<const RoundedPolygon*, std::pair<RoundedPolygonPtr, std::unique_ptr<Morph>>>
        morphs;
    auto it = morphs.find(shape.get());
    if (it == morphs.end()) {
        it = morphs
                 .emplace(shape.get(), std::pair{shape, std::make_unique<Morph>(
                                                            *MaterialShapes::circle(), *shape)})
                 .first;
    }
    return *it->second.second;
}

// One full wave, 1 unit wide and centred on the origin. A quadratic curve reaches only half its
// control point's height, so the control values of 0.5 give crests of 0.25. Both halves have the
// same slope at the origin, so they join without a kink.
const engine::Path& wavePath() {
    static const engine::Path wave = [] {
        engine::Path p;
        p.moveTo(-0.5, 0);
        p.quadTo(-0.25, -0.5, 0, 0);
        p.quadTo(0.25, 0.5, 0.5, 0);
        return p;
    }();
    return wave;
}

// Round caps add half the width beyond each end of a line, which the line lengths in paintAccent
// allow for.
engine::Paint strokeOf(engine::Color c, double width) {
    engine::Paint p = engine::Paint::stroke(c, width);
    p.strokeCap = engine::StrokeCap::round;
    return p;
}

// Paints the tinted shape, the glyph and the accents for the controller's current value. The
// picture follows from the constructor's arguments and that value alone, so a frame needs nothing
// from the one before. Lengths are fractions of the shorter side, which makes the drawing scale
// with its box.
class IllustrationPainter final : public engine::CustomPainter {
public:
    IllustrationPainter(RoundedPolygonPtr shape, GlyphPtr glyph, Color color, int layout,
                        Entrance entrance, engine::AnimationControllerPtr controller)
        : shape_(std::move(shape)),
          glyph_(std::move(glyph)),
          color_(color),
          layout_(layout),
          entrance_(entrance),
          controller_(std::move(controller)) {
        // Makes the controller the trigger for repainting: a tick leads to paint, which reads the
        // value itself, with no new painter or rebuild.
        repaint = controller_;
    }

    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const double s = std::min(size.width(), size.height());
        // With no room there is nothing to draw, and the scales below would collapse to zero.
        if (s <= 0) {
            return;
        }
        const engine::Offset c(size.width() / 2, size.height() / 2);
        // The tints below are fractions of the colour's own alpha, so a translucent colour stays
        // proportionally lighter: at alpha 0.5 the shape is filled at 0.075.
        const float alpha = color_.a();
        const double t = controller_->value();
        const detail::IllustrationPose pose = detail::poseAt(entrance_, t);

        // The shape, the circle morphing into it until the morph is done.
        const engine::Path& path = pose.morph >= 1 ? pathOf(shape_) : morphPath(pose.morph);
        canvas.save();
        // The canvas applies these to the points in reverse. The outline, which lies in a unit
        // square, is first centred on the origin, then scaled, turned and moved to the middle, so
        // that it grows and spins about its own centre. With a side of 160 and a pose scale of 1
        // it spans 0.72 * 160 = 115.2.
        canvas.translate(c.x(), c.y());
        canvas.rotate(pose.rotation);
        canvas.scale(0.72 * s * pose.scale, 0.72 * s * pose.scale);
        canvas.translate(-0.5, -0.5);
        canvas.drawPath(path, engine::Paint::fill(toEngineColor(color_.withAlpha(0.15f * alpha))));
        canvas.restore();

        if (pose.glyphScale > 0 && glyph_) {
            // At a side of 160 and full scale the glyph's box is 64 wide. Its offset is a fraction
            // of the whole side, not of the glyph, so it does not shrink while the glyph is still
            // small.
            const double g = 0.4 * s * pose.glyphScale;
            const engine::Offset at = c + engine::Offset(0, pose.glyphOffset * s);
            canvas.save();
            canvas.translate(at.x() - g / 2, at.y() - g / 2);
            // The clamp holds the alpha between 0 and the colour's own, even if the pose's opacity
            // runs outside 0 to 1.
            GlyphPainter(glyph_, pose.glyphFill,
                         color_.withAlpha(float(alpha * std::clamp(pose.glyphOpacity, 0.0, 1.0))))
                .paint(canvas, engine::Size(g, g));
            canvas.restore();
        }

        // layout_ has to be a valid index here; initState picks it from the size of this same
        // table.
        const auto& accents = detail::accentLayouts()[size_t(layout_)];
        const int n = int(accents.size());
        for (int i = 0; i < n; ++i) {
            const detail::Accent& accent = accents[size_t(i)];
            const detail::AccentMotion m = detail::accentAt(entrance_, i, n, t);
            // An accent with no scale has nothing to show at this moment, so its transforms are
            // skipped.
            if (m.scale <= 0) {
                continue;
            }
            // The position is taken in polar form so that the motion can swing an accent around
            // the centre and change its distance separately. An accent at (0.3, 0.4) has r = 0.5;
            // at a side of 160 with no angle offset and a distance factor of 1 it lands 48 right
            // of and 64 below the centre.
            const double r = std::hypot(accent.x, accent.y);
            const double a = std::atan2(accent.y, accent.x) + m.angleOffset;
            canvas.save();
            canvas.translate(c.x() + std::cos(a) * r * s * m.distance,
                             c.y() + std::sin(a) * r * s * m.distance);
            // Turns the accent about its own middle, independently of the swing above. After the
            // scale, one unit equals the accent's size, which is the space paintAccent draws in.
            canvas.rotate(accent.rotation + m.rotation);
            canvas.scale(s * accent.size * m.scale, s * accent.size * m.scale);
            paintAccent(canvas, accent.kind, alpha);
            canvas.restore();
        }
    }

    // Ticks do not depend on this, as they arrive through the repaint trigger; it covers a painter
    // replaced by a rebuild. Shape, glyph and controller are compared by address, so a glyph that
    // is equal but newly made causes a repaint. The cast requires the old painter to be of this
    // class.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto& o = static_cast<const IllustrationPainter&>(old);
        return o.shape_ != shape_ || o.glyph_ != glyph_ || o.color_ != color_ ||
               o.layout_ != layout_ || o.entrance_ != entrance_ || o.controller_ != controller_;
    }

private:
    // Converts the morph afresh for the given progress and returns a reference to the member,
    // valid until the next call. It is used only while the morph is below 1; from then on paint
    // takes the cached outline from pathOf.
    const engine::Path& morphPath(double progress) const {
        morphed_ = toPath(morphTo(shape_), progress);
        return morphed_;
    }

    // Expects the origin at the accent's centre and a scale where its size is 1.
    void paintAccent(engine::Canvas& canvas, AccentKind kind, float alpha) const {
        const engine::Color full = toEngineColor(color_.withAlpha(alpha));
        const engine::Color faint = toEngineColor(color_.withAlpha(0.4f * alpha));
        switch (kind) {
            case AccentKind::dot:
                canvas.drawCircle({0, 0}, 0.5, engine::Paint::fill(full));
                break;
            case AccentKind::ring:
                // The stroke straddles the radius: 0.36 + 0.14 puts the outer edge at 0.5, the
                // same as the dot, and 0.36 - 0.14 leaves a hole of radius 0.22.
                canvas.drawCircle({0, 0}, 0.36, engine::Paint::stroke(full, 0.28));
                break;
            case AccentKind::tile:
                canvas.drawRSuperellipse(
                    engine::RSuperellipse::fromRectAndRadius(engine::Rect(-0.5, -0.5, 1, 1),
                                                             engine::Radius::circular(0.3)),
                    engine::Paint::fill(faint));
                break;
            case AccentKind::plus:
                // With the round caps each arm reaches 0.37 + 0.13 = 0.5, the edge of the unit
                // box.
                canvas.drawLine({-0.37, 0}, {0.37, 0}, strokeOf(full, 0.26));
                canvas.drawLine({0, -0.37}, {0, 0.37}, strokeOf(full, 0.26));
                break;
            case AccentKind::dash:
                // Again 0.38 + 0.12 = 0.5, caps included.
                canvas.drawLine({-0.38, 0}, {0.38, 0}, strokeOf(faint, 0.24));
                break;
            case AccentKind::wave:
                canvas.drawPath(wavePath(), strokeOf(faint, 0.2));
                break;
        }
    }

    RoundedPolygonPtr shape_;
    GlyphPtr glyph_;
    Color color_;
    int layout_;
    Entrance entrance_;
    engine::AnimationControllerPtr controller_;
    // Backs the reference morphPath returns; mutable because paint is const.
    mutable engine::Path morphed_;
};

// Rolls the look when the state is created and keeps it through rebuilds, so the picture does not
// change under the reader; a new state rolls again.
class EmptyIllustrationState final : public engine::TickerProviderState<EmptyIllustration> {
public:
    void initState() override {
        // The 3 has to match the number of entrances, whose values are cast from 0, 1 and 2.
        entrance_ = Entrance(pick(3));
        shape_ = illustrationShapes()[size_t(pick(4))];
        layout_ = pick(int(detail::accentLayouts().size()));
        engine::AnimationController::Options options;
        options.duration = EmptyIllustration::kEntrance;
        // Starts at the end of the animation, so the finished picture is what appears when the
        // entrance is skipped. Starting at 0 would leave a skipped entrance stuck on its first
        // pose.
        options.value = 1;
        controller_ = std::make_shared<engine::AnimationController>(*this, options);
    }

    // The choice to animate needs the context's surroundings, so it waits for this call instead of
    // being made in initState. The call can come again when a dependency changes; started_ is set
    // even when the entrance is skipped, so it neither replays nor plays late.
    void didChangeDependencies() override {
        TickerProviderState::didChangeDependencies();
        if (started_) {
            return;
        }
        started_ = true;
        if (!detail::skipsEntrance(context())) {
            controller_->forward(0.0);
        }
    }

    // Gives up the state's share only; a painter still in use holds its own.
    void dispose() override { controller_.reset(); }

    ViewPtr build(engine::BuildContext& context) override {
        const ColorScheme& scheme = BuildContextExtension::colorScheme(context);
        const IllustrationPtr& illustration = view().illustration;
        // Without an illustration the primary colour is used and the glyph is null, leaving the
        // shape and the accents.
        const Color color = illustration && illustration->isError() ? scheme.error : scheme.primary;
        const double side = view().size;
        // The boundary keeps the entrance's repaints from spreading to the views around it. Its
        // key is the illustration's address: another illustration object replaces this subtree,
        // while the state above keeps its shape, layout and controller, so the entrance does not
        // start over.
        return make<engine::RepaintBoundary>(
            make<engine::SizedBox>(side, side,
                                   make<engine::CustomPaint>(std::make_shared<IllustrationPainter>(
                                       shape_, illustration ? illustration->glyph() : nullptr,
                                       color, layout_, entrance_, controller_))),
            engine::valueKey(reinterpret_cast<quintptr>(illustration.get())));
    }

private:
    Entrance entrance_ = Entrance::spin;
    RoundedPolygonPtr shape_;
    int layout_ = 0;
    engine::AnimationControllerPtr controller_;
    bool started_ = false;
};

// The magnifier of the no-results slot.
class SearchIllustration final : public Illustration {
public:
    // Returns one shared object, so shouldRepaint sees no change between builds. The handle starts
    // on the rim of the lens: from (10.3, 10.3) to (15.18, 15.18) is 4.88 each way, a distance of
    // about 6.9, the radius.
    GlyphPtr glyph() const override {
        static const GlyphPtr magnifier = std::make_shared<const Glyph>(
            std::vector<GlyphShapePtr>{
                std::make_shared<const GlyphCircle>(GlyphRole::line, false, 10.3, 10.3, 6.9),
                std::make_shared<const GlyphPolyline>(
                    GlyphRole::line, false,
                    std::vector<GlyphVertex>{{15.18, 15.18, 0}, {20.6, 20.6, 0}}, false),
            },
            false);
        return magnifier;
    }
    bool isError() const override { return false; }
};

// A single instance keeps the address, and with it the key in EmptyIllustrationState::build, the
// same from build to build.
const IllustrationPtr& searchIllustration() {
    static const IllustrationPtr search = std::make_shared<const SearchIllustration>();
    return search;
}

// ---- The status view ----

class NullStatusState final : public engine::State<NullStatus> {
public:
    // Keeps the first controller found, even if dependencies change later. A null result leaves
    // the field empty, so the next call asks again.
    void didChangeDependencies() override {
        if (!controller_) {
            controller_ = sheetScrollController(context());
        }
    }

    void dispose() override { controller_.reset(); }

    // Builds the column with entrance delays 60 ms apart, then wraps it so that it is placed by
    // the height available at layout.
    ViewPtr build(engine::BuildContext& context) override {
        const bool tall = isTall(screenHeightOf(context));
        const ColorScheme& scheme = BuildContextExtension::colorScheme(context);
        const NullStatus& v = view();
        // Captures by reference, so it must not be kept beyond this build.
        auto styled = [&](AppTextStyle ramp, Color color) {
            engine::Text::Options o;
            o.style = textStyleOf(context, ramp);
            o.style.color = toEngineColor(color);
            o.align = engine::TextAlign::center;
            return o;
        };
        std::vector<ViewPtr> children;
        children.push_back(make<detail::EnterItem>(
            engine::Duration(0),
            make<EmptyIllustration>(v.illustration, EmptyIllustration::dimensionOf(context))));
        children.push_back(make<engine::SizedBox>(std::nullopt, tall ? 16.0 : 12.0));
        children.push_back(make<detail::EnterItem>(
            engine::fromMillis(60),
            make<engine::Text>(v.title, styled(AppTextStyle::headline, scheme.onSurface))));
        if (v.message) {
            children.push_back(make<engine::SizedBox>(std::nullopt, 8.0));
            children.push_back(make<detail::EnterItem>(
                engine::fromMillis(120),
                make<engine::Text>(*v.message,
                                   styled(AppTextStyle::subheadline, scheme.onSurfaceVariant))));
        }
        // The action takes the next free step: 180 ms after a message, or the message's own 120 ms
        // when there is none. Its theme is a copy that differs only in density, so the button is
        // laid out at standard density whatever the surrounding theme sets.
        if (v.action) {
            ThemeData::Changes standard;
            standard.visualDensity = VisualDensity::standard();
            children.push_back(make<engine::SizedBox>(std::nullopt, 24.0));
            children.push_back(make<detail::EnterItem>(
                engine::fromMillis(v.message ? 180 : 120),
                make<Theme>(Theme::of(context)->copyWith(standard), v.action)));
        }
        // The limit of 320 lies inside the padding, which is added on top of it. The column takes
        // only the height it needs, which leaves free height for the alignment below to share out.
        ViewPtr column = make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, 320, 0, engine::kInfinity),
            engine::column(std::move(children),
                           engine::columnConfig(engine::MainAxisAlignment::start,
                                                engine::CrossAxisAlignment::center,
                                                engine::MainAxisSize::min)));
        ViewPtr padded = make<engine::Padding>(engine::EdgeInsets::symmetric(32, 24), column);
        // The layout builder can run after this build has returned, so it captures shared pointers
        // by value and not the state.
        auto controller = controller_;
        // A short column sits 20 % of the way from the centre to the top; a tall one scrolls.
        return make<engine::LayoutBuilder>([controller, padded](
                                               engine::BuildContext&,
                                               const engine::BoxConstraints& c) -> ViewPtr {
            // Used as a minimum height, which must be finite, so an unbounded parent gives 0 and
            // the box fits its content. With 600 available and a padded column of 400, the free
            // 200 would centre it at 100; the alignment of -0.2 puts it at 80. A column of 800
            // stretches the box past 600 and scrolls.
            const double height = std::isfinite(c.maxHeight) ? c.maxHeight : 0;
            engine::ScrollViewOptions options;
            options.controller = controller;
            return make<engine::CustomScrollView>(
                std::vector<ViewPtr>{make<engine::SliverToBoxAdapter>(make<engine::ConstrainedBox>(
                    engine::BoxConstraints(0, engine::kInfinity, height, engine::kInfinity),
                    make<engine::Align>(engine::Alignment{0, -0.2}, padded)))},
                options);
        });
    }

private:
    engine::ScrollControllerPtr controller_;
};

// ---- The switcher ----

enum class Slot { loading, empty, noResults, content };

// Moves from waiting to loading to loaded, and may skip steps, but does not go back: loaded_ and
// showsLoading_ are set and not cleared. Which slot a loaded page shows is worked out anew in each
// build.
class NullStatusSwitcherState final : public engine::State<NullStatusSwitcher> {
public:
    void initState() override {
        const auto& o = view().options;
        loaded_ = !o.isLoading;
        // Without holdArrival the loading slot shows at once. With it, the space stays empty until
        // the timer fires after 400 ms, so a quick load goes straight to its result. If no loading
        // view was given, no timer starts and the space stays empty until the load ends.
        showsLoading_ = !o.holdArrival;
        if (!loaded_ && !showsLoading_ && o.loading) {
            timer_ = std::make_unique<base::Timer>();
            timer_->start(
                std::chrono::duration_cast<base::Millis>(NullStatusSwitcher::kLoadingDelay),
                [w = weak(this)] {
                    // The state may be gone when the delay runs out; the weak reference then turns
                    // the callback into nothing.
                    if (w) {
                        w->setState([&] { w->showsLoading_ = true; });
                    }
                });
        }
    }

    void didUpdateView(const NullStatusSwitcher&) override {
        // Latches the end of the first load: with isLoading going true, false, true, loaded_ goes
        // false, true, true. A pending delay is stopped because the loading slot is no longer
        // wanted.
        loaded_ = loaded_ || !view().options.isLoading;
        if (loaded_ && timer_) {
            timer_->stop();
        }
    }

    void dispose() override {
        if (timer_) {
            timer_->stop();
        }
    }

    ViewPtr build(engine::BuildContext& context) override {
        const auto& o = view().options;
        if (!loaded_ && !showsLoading_) {
            // Nothing yet: the space the slot will take, empty.
            return held(make<engine::Align>(engine::Alignment::center(), nullptr));
        }
        // The order decides. Before the first load ends the other flags are ignored; after it,
        // data wins even during a search, and isSearching only tells the two empty cases apart.
        const Slot slot = !loaded_        ? Slot::loading
                          : !o.isEmpty    ? Slot::content
                          : o.isSearching ? Slot::noResults
                                          : Slot::empty;
        ViewPtr shown;
        switch (slot) {
            case Slot::loading:
                shown = o.loading;
                break;
            case Slot::empty:
                shown = o.empty;
                break;
            case Slot::noResults:
                shown = make<NullStatus>(UiLocalizations::of(context).noSearchResults(),
                                         searchIllustration());
                break;
            case Slot::content:
                shown = view().child;
                break;
        }
        // The views in the options may be null, so an empty box stands in and the keyed subtree
        // still has a child.
        if (!shown) {
            shown = make<engine::SizedBox>(0.0, 0.0);
        }
        // The entering curve starts fast and settles; the leaving one starts slowly and speeds up.
        // Statics keep the same curve objects across builds.
        static const engine::CurvePtr in = std::make_shared<engine::Cubic>(0.05, 0.7, 0.1, 1.0);
        static const engine::CurvePtr out = std::make_shared<engine::Cubic>(0.42, 0.0, 1.0, 1.0);
        // The key is the slot, not the view in it: a new child for the same slot updates in place,
        // and only a change of slot animates.
        return held(make<detail::SlotSwitcher>(
            make<engine::KeyedSubtree>(shown, engine::valueKey(int(slot))),
            BuildContextExtension::motionDuration(context, NullStatusSwitcher::kSwitchIn),
            BuildContextExtension::motionDuration(context, NullStatusSwitcher::kSwitchOut), in, out,
            [](const engine::DoubleAnimationPtr& a, ViewPtr child) -> ViewPtr {
                // One animation drives the fade, the scale and the presence that views inside the
                // slot can look up.
                return make<engine::FadeTransition>(
                    a, make<detail::AnimatedTransform>(
                           a,
                           [](double v, engine::Size size) {
                               // Grows from 92 % to full size, passing 0.96 halfway. The shifts
                               // before and after the scale keep the middle in place.
                               const double k = 0.92 + 0.08 * v;
                               const double cx = size.width() / 2, cy = size.height() / 2;
                               return engine::Matrix::fromTranslate(-cx, -cy) *
                                      engine::Matrix::fromScale(k, k) *
                                      engine::Matrix::fromTranslate(cx, cy);
                           },
                           make<ActivityPresence>(a, child)));
            }));
    }

private:
    // With holdArrival, the page's push waits (within its limit) until the first load ends.
    ViewPtr held(ViewPtr slot) const {
        // Both exits of build pass through here, so the hold is there from the first build and
        // learns of the end of loading through loaded_ on a later one.
        return view().options.holdArrival ? make<ArrivalHold>(loaded_, std::move(slot)) : slot;
    }

    bool loaded_ = false;
    bool showsLoading_ = false;
    // Null unless the loading view is being delayed, hence the checks before stopping it.
    std::unique_ptr<base::Timer> timer_;
};

}  // namespace

// The caller is rebuilt when the animation object is replaced, not when its value moves; to follow
// the value it has to listen to the animation.
engine::DoubleAnimationPtr ActivityPresence::maybeOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<ActivityPresence>();
    return scope ? scope->animation : nullptr;
}

// Uses the same test as the spacing in NullStatusState::build, so picture and gap change size
// together.
double EmptyIllustration::dimensionOf(engine::BuildContext& context) {
    return isTall(screenHeightOf(context)) ? 160 : 120;
}

std::shared_ptr<engine::StateBase> EmptyIllustration::createState() const {
    return std::make_shared<EmptyIllustrationState>();
}

std::shared_ptr<engine::StateBase> NullStatus::createState() const {
    return std::make_shared<NullStatusState>();
}

std::shared_ptr<engine::StateBase> NullStatusSwitcher::createState() const {
    return std::make_shared<NullStatusSwitcherState>();
}

}  // namespace orlith
