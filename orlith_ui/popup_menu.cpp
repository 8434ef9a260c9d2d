/*
 * Shows a popup menu as a stack of cards, with the root entries at the bottom and one more card
 * for each open submenu. The state keeps the open path as steps, turns it into levels on every
 * build, and drives one spring value that unfolds the top card while the covered ones recede.
 * Presses look for row metadata by hit-testing the render tree, so a press begun on the menu and
 * one carried in from outside share the same slide, hold and release path. Long root menus build
 * only rows near the view, placed by extents measured beforehand.
 */
#include "orlith_ui/popup_menu.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <set>

#include "base/executor.h"
#include "engine/animation/animation.h"
#include "engine/animation/simulation.h"
#include "engine/gestures/recognizer.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/painting/layer.h"
#include "engine/painting/paragraph.h"
#include "engine/painting/raster.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/card.h"
#include "orlith_ui/emoji_text.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/popup.h"
#include "orlith_ui/popup_morph.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::Size;
using engine::ViewPtr;

namespace {

// Does not clamp t. The card's rectangle relies on that when the spring passes its target: lerp(8,
// 0, 1.05) gives -0.4, slightly outside the card's left edge at rest.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
// Progress through one window of a longer animation, held at 0 before it and 1 after it. For
// example span(0.225, 0.05, 0.4) is 0.175 / 0.35 = 0.5. begin and end must differ, because their
// difference is the divisor.
double span(double t, double begin, double end) {
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

// Points to the right when not turned. buildRow rotates it for a submenu's header. The glyph is
// built on first use and then shared by every row that shows it.
const GlyphPtr& chevronGlyph() {
    static const GlyphPtr glyph = std::make_shared<const Glyph>(
        std::vector<GlyphShapePtr>{std::make_shared<GlyphPolyline>(
            GlyphRole::line, false,
            std::vector<GlyphVertex>{{8.75, 5.5, 0}, {15.25, 12.0, 0.4}, {8.75, 18.5, 0}}, false)},
        true);
    return glyph;
}

const GlyphPtr& checkGlyph() {
    static const GlyphPtr glyph =
        std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{std::make_shared<GlyphPolyline>(
            GlyphRole::line, false,
            std::vector<GlyphVertex>{{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}}, false)});
    return glyph;
}

// ---- Row metadata, found by hit-testing the menu ----

struct MenuRow {
    int index = 0;  // -1: a submenu's header row
    // Empty for a disabled row. The press code then treats the row as if nothing were under the
    // pointer, so it is neither highlighted nor run.
    std::function<void()> onPressed;
    // Whether keeping the press still on this row runs onPressed without waiting for the release.
    bool holdable = false;
};

// Carries a row's data in the render tree, where rowAt and rowBoxOf find it by casting render
// objects to this type. It adds no painting or layout of its own.
class RenderMenuRow final : public engine::RenderProxyBox {
public:
    MenuRow row;
    // Claims its whole area, so a press on the padding or the gap beside the text still finds the
    // row.
    bool hitTestSelf(Offset) override { return true; }
};

class MenuRowMeta final : public engine::SingleChildRenderObjectView {
public:
    MenuRowMeta(MenuRow row, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), row(std::move(row)) {}
    MenuRow row;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        auto r = std::make_shared<RenderMenuRow>();
        r->row = row;
        return r;
    }
    // Swaps the data without asking for layout or paint, since nothing drawn depends on it. It has
    // to run on each rebuild, or a press would find the index and action of an earlier build.
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderMenuRow&>(ro).row = row;
    }
};

// ---- A level's own layer while the menu moves: the unfolding level repaints alone and the
// morph reuses the level's picture. At rest the level paints with the page, adding no layer ----

class RenderLevelBoundary final : public engine::RenderProxyBox {
public:
    RenderLevelBoundary(engine::ListenablePtr motion, std::function<bool()> moving)
        : motion_(std::move(motion)), moving_(std::move(moving)) {
        // Takes the right value from the start, so the first update() after attaching finds no
        // change unless the motion has moved on in between.
        boundary_ = moving_ && moving_();
    }
    bool isRepaintBoundary() const override { return boundary_; }
    void setMotion(engine::ListenablePtr motion, std::function<bool()> moving) {
        // The listener id belongs to the notifier that issued it, so the old one is left before
        // motion_ is replaced. While detached there is no subscription to move, and the new
        // notifier is just stored until attach() subscribes to it.
        if (motion != motion_ && listening_) {
            unlisten();
            motion_ = std::move(motion);
            listen();
        } else {
            motion_ = std::move(motion);
        }
        moving_ = std::move(moving);
        update();
    }
    // The subscription lasts only while the object is in a tree. The update() after listen()
    // catches up with any change of the motion that passed while it was detached.
    void attach(engine::PipelineOwner* owner) override {
        RenderProxyBox::attach(owner);
        listen();
        update();
    }
    void detach() override {
        unlisten();
        RenderProxyBox::detach();
    }

private:
    void listen() {
        if (!listening_ && motion_) {
            listening_ = true;
            id_ = motion_->addListener([this] { update(); });
        }
    }
    void unlisten() {
        if (listening_) {
            listening_ = false;
            motion_->removeListener(id_);
        }
    }
    // Runs on every tick of the motion but acts only when the answer flips. The parent has to
    // repaint too: it had recorded this content either inside its own picture or as a separate
    // layer, and that choice is what has just changed.
    void update() {
        const bool b = moving_ && moving_();
        if (b == boundary_) {
            return;
        }
        boundary_ = b;
        markNeedsCompositingBitsUpdate();
        markNeedsPaint();
        if (parent()) {
            parent()->markNeedsPaint();
        }
    }
    engine::ListenablePtr motion_;
    std::function<bool()> moving_;
    engine::ListenerId id_ = 0;
    bool listening_ = false;
    bool boundary_ = false;
};

class LevelBoundary final : public engine::SingleChildRenderObjectView {
public:
    LevelBoundary(engine::ListenablePtr motion, std::function<bool()> moving, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          motion(std::move(motion)),
          moving(std::move(moving)) {}
    engine::ListenablePtr motion;
    std::function<bool()> moving;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderLevelBoundary>(motion, moving);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderLevelBoundary&>(ro).setMotion(motion, moving);
    }
};

// ---- A level's scrolling content: as wide as its content within the constraints, as high
// as its content up to the maximum, scrolled by the wheel or a drag beyond that ----

using OffsetNotifierPtr = std::shared_ptr<engine::ValueNotifier<double>>;

// Fades its children out toward the edges of `rect` where more rows lie beyond, so that a
// row cut by the card's edge reads as "more below", not as a broken entry.
class MenuEdgeFadeLayer final : public engine::ContainerLayer {
public:
    Rect rect;
    double top = 0;  // fade heights at each edge; 0: none
    double bottom = 0;
    // Marks the layer as changed only when a value differs, so repainting with the same scroll
    // position leaves it as it was.
    void set(Rect r, double t, double b) {
        if (r != rect || t != top || b != bottom) {
            rect = r;
            top = t;
            bottom = b;
            markChanged();
        }
    }
    void raster(engine::RasterContext& ctx) override {
        const double h = rect.height();
        if ((top <= 0 && bottom <= 0) || h <= 0) {
            rasterChildren(ctx);
            return;
        }
        // The mask is drawn on the offscreen image, which is in device pixels. The corners of
        // `rect` are therefore mapped through the painter's transform and then made relative to
        // `at`, the image's own position on the device.
        const QTransform toDevice = ctx.painter().transform();
        ctx.offscreen(
            rect, [&] { rasterChildren(ctx); },
            [&](QImage& img, QPoint at) {
                const QPointF a = toDevice.map(QPointF(rect.left(), rect.top())) - QPointF(at);
                const QPointF b = toDevice.map(QPointF(rect.left(), rect.bottom())) - QPointF(at);
                QLinearGradient keep(QPointF(0, a.y()), QPointF(0, b.y()));
                keep.setColorAt(0, top > 0 ? Qt::transparent : Qt::black);
                // Stops are fractions of the height. With a height of 300 and a top fade of 30,
                // the content is fully opaque from 0.1 on. The limit of 0.5 here and in the next
                // stop keeps the two fades from crossing on a low card: a fade of 30 in a height
                // of 40 would end at 0.75 and is cut to 0.5.
                keep.setColorAt(std::min(top / h, 0.5), Qt::black);
                keep.setColorAt(std::max(1 - bottom / h, 0.5), Qt::black);
                keep.setColorAt(1, bottom > 0 ? Qt::transparent : Qt::black);
                QPainter p(&img);
                // Multiplies the image by the gradient's alpha and ignores its colour, so black
                // means keep and transparent means remove.
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.fillRect(img.rect(), keep);
                // The painter has to be finished before its image is drawn elsewhere.
                p.end();
                ctx.drawDeviceImage(img, at);
            });
    }
    // Rows scrolled out of view still belong to the child layers, and without the intersection
    // they would enlarge the bounds.
    Rect paintBounds() const override { return childrenBounds().intersected(rect); }
    const char* name() const override { return "MenuEdgeFadeLayer"; }
};

// Takes its width from the child's intrinsic width, lays the child out at full height and shows a
// window onto it. maxOffset() > 0 is the one test for "can scroll", used alike for compositing,
// painting, hit testing and accepting a drag, so these stay in step.
class RenderMenuScroll final : public engine::RenderProxyBox {
public:
    // How far the content is moved up, kept within 0 .. maxOffset() by scrollTo() and by layout.
    double offset = 0;
    OffsetNotifierPtr offsetOut;  // told of every scroll, for content built by what is in view
    double extent() const { return child() ? child()->size().height() : 0; }
    // Zero when the content fits. Content 520 high in a box of 330 gives 190.
    double maxOffset() const { return std::max(0.0, extent() - size().height()); }
    // Accepts any value and clamps it, so callers may pass a raw drag or wheel sum. At an end of
    // the range the clamped value equals the present one, and neither a repaint nor a notification
    // follows.
    void scrollTo(double v) {
        const double clamped = std::clamp(v, 0.0, maxOffset());
        if (clamped != offset) {
            offset = clamped;
            markNeedsPaint();
            if (offsetOut) {
                offsetOut->setValue(offset);
            }
        }
    }

    void performLayout() override {
        const engine::BoxConstraints& c = constraints();
        if (!child()) {
            setSize(c.smallest());
            return;
        }
        // Sizing by the intrinsic width makes the card as wide as its widest row, within the
        // limits, rather than as wide as it is allowed to be.
        double w = child()->getMaxIntrinsicWidth(engine::kInfinity);
        w = std::clamp(w, c.minWidth, c.maxWidth);
        // The height is left open so that the child reports its full extent, from which the scroll
        // range is derived.
        child()->layout(engine::BoxConstraints(w, w, 0, engine::kInfinity), true);
        const double h = std::clamp(child()->size().height(), c.minHeight, c.maxHeight);
        setSize(Size(w, h));
        // The content may have become shorter or the box taller since the last scroll, and the old
        // offset could then point past the end.
        offset = std::clamp(offset, 0.0, maxOffset());
        // The fade is a layer of its own, so the boxes above must not clip on the canvas.
        if (const bool overflows = maxOffset() > 0; overflows != overflows_) {
            overflows_ = overflows;
            markNeedsCompositingBitsUpdate();
        }
    }
    bool alwaysNeedsCompositing() const override { return overflows_; }
    // Reports the widest form as the minimum as well, so a parent sizing by intrinsics does not
    // squeeze the labels.
    double computeMinIntrinsicWidth(double h) override {
        return child() ? child()->getMaxIntrinsicWidth(h) : 0;
    }
    void paint(engine::PaintingContext& context, Offset at) override {
        if (!child()) {
            return;
        }
        auto painter = [this](engine::PaintingContext& c, Offset o) {
            c.paintChild(*child(), o + Offset(0, -offset));
        };
        // Content that fits is painted straight into the parent's picture, without a clip or a
        // fade layer.
        if (maxOffset() <= 0) {
            painter(context, at);
            return;
        }
        // Each edge fades as far as rows lie beyond it, up to kEdgeFade.
        if (!fade_) {
            fade_ = std::make_shared<MenuEdgeFadeLayer>();
        }
        // With an offset of 12 out of 190, the top fade is 12 high and the bottom one the full 30.
        // At either end of the range the fade there has height 0, so the first and last rows are
        // seen whole.
        fade_->set(Rect(at, size()), std::min(offset, kEdgeFade),
                   std::min(maxOffset() - offset, kEdgeFade));
        auto faded = [this, painter](engine::PaintingContext& c, Offset o) {
            c.pushLayer(fade_, painter, o);
        };
        // The clip surrounds the fade layer, which in turn holds the moved child. The previous
        // clip layer is handed back in so that it can be reused.
        clip_ = context.pushClipRect(needsCompositing(), at, Rect(Offset(), size()), faded,
                                     engine::Clip::hardEdge, clip_);
    }
    static constexpr double kEdgeFade = 30;
    bool hitTestChildren(engine::HitTestResult& result, Offset position) override {
        // Rows outside the window are still laid out, so a position beyond the box must be refused
        // here or it could reach a hidden row.
        if (!child() || !Rect(Offset(), size()).contains(position)) {
            return false;
        }
        return hitTestChildAt(*child(), result, position, Offset(0, -offset));
    }
    // Must mirror the shift used in paint(). push() converts a row's position into the menu's
    // coordinates through this transform, and without it a submenu opened from a scrolled list
    // would unfold from the wrong place.
    void applyPaintTransform(const engine::RenderObject&,
                             engine::Matrix& transform) const override {
        transform = engine::Matrix::fromTranslate(0, -offset) * transform;
    }
    // Lets the wheel and drags also work over dividers and section titles, but only when there is
    // something to scroll. Otherwise those gaps remain transparent to the scroll gesture, which
    // defers to its child.
    bool hitTestSelf(Offset) override { return maxOffset() > 0; }
    void handleEvent(const engine::PointerEvent& event, const engine::HitTestEntry&) override {
        if (event.type == engine::PointerEventType::scroll) {
            scrollTo(offset + event.scrollDelta.y());
        }
    }

private:
    std::shared_ptr<engine::ClipRectLayer> clip_;
    std::shared_ptr<MenuEdgeFadeLayer> fade_;
    bool overflows_ = false;
};

using MenuScrollLink = std::shared_ptr<std::weak_ptr<RenderMenuScroll>>;

class MenuScrollBox final : public engine::SingleChildRenderObjectView {
public:
    MenuScrollBox(ViewPtr child, OffsetNotifierPtr offsetOut, MenuScrollLink link)
        : SingleChildRenderObjectView(std::move(child)),
          offsetOut(std::move(offsetOut)),
          link(std::move(link)) {}
    OffsetNotifierPtr offsetOut;
    // A shared cell through which the drag callbacks reach the render object. It holds a weak
    // pointer, so the callbacks do not keep the box alive.
    MenuScrollLink link;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        auto r = std::make_shared<RenderMenuScroll>();
        r->offsetOut = offsetOut;
        *link = r;
        return r;
    }
    // MenuScroll makes a new, empty link on each build, so the link has to be filled on update as
    // well as on creation. Otherwise the new drag callbacks would find no box and refuse every
    // drag.
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& r = static_cast<RenderMenuScroll&>(ro);
        r.offsetOut = offsetOut;
        *link = std::static_pointer_cast<RenderMenuScroll>(r.self());
    }
};

// A vertical drag scrolls the card only when its content is taller than the card; otherwise
// the drag is refused at once, so that a press can still slide over the rows.
class MenuScroll final : public engine::StatelessView {
public:
    explicit MenuScroll(ViewPtr child, OffsetNotifierPtr offsetOut = nullptr,
                        engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)), offsetOut(std::move(offsetOut)) {}
    ViewPtr child;
    OffsetNotifierPtr offsetOut;
    ViewPtr build(engine::BuildContext&) const override {
        auto link = std::make_shared<std::weak_ptr<RenderMenuScroll>>();
        std::vector<engine::GestureRecognizerFactory> gestures;
        gestures.push_back(engine::GestureRecognizerFactory::of<engine::DragGestureRecognizer>(
            [] {
                return std::make_unique<engine::DragGestureRecognizer>(engine::DragAxis::vertical);
            },
            [link](engine::DragGestureRecognizer& r) {
                // Three answers are possible: false gives the drag up at once, true claims it once
                // the vertical travel exceeds the touch slop, and no value leaves it undecided so
                // far.
                r.acceptance = [link](Offset moved,
                                      engine::PointerDeviceKind) -> std::optional<bool> {
                    auto box = link->lock();
                    if (!box || box->maxOffset() <= 0) {
                        return false;
                    }
                    return std::abs(moved.y()) > engine::kTouchSlop ? std::optional<bool>(true)
                                                                    : std::nullopt;
                };
                r.onUpdate = [link](const engine::DragUpdateDetails& d) {
                    if (auto box = link->lock()) {
                        // The content follows the finger: a move of 10 upward arrives as -10 and
                        // raises the offset by 10.
                        box->scrollTo(box->offset - d.primaryDelta);
                    }
                };
            }));
        return make<engine::RawGestureDetector>(std::move(gestures),
                                                make<MenuScrollBox>(child, offsetOut, link),
                                                engine::HitTestBehavior::deferToChild);
    }
};

// ---- Long menus: only the entries in view (and a margin) are built. The others keep their
// place by extents measured from their texts alone, so the card's size, the scroll range
// and the placement come out as if every row were there ----

struct LazyPieces {
    std::vector<double> tops;        // n + 1 offsets: piece i spans tops[i] .. tops[i + 1]
    std::vector<double> rowHeights;  // the entry's own row, at the bottom of its piece
    double width = 0;                // the widest piece's intrinsic width
};
using LazyPiecesPtr = std::shared_ptr<const LazyPieces>;

// Tags a built piece with its entry's index. RenderLazyRows casts its children to this type
// unchecked, so each of its children has to be a LazySlot.
class RenderLazySlot final : public engine::RenderProxyBox {
public:
    int index = 0;
};

class LazySlot final : public engine::SingleChildRenderObjectView {
public:
    LazySlot(int index, ViewPtr child, engine::KeyPtr key)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), index(index) {}
    int index;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        auto r = std::make_shared<RenderLazySlot>();
        r->index = index;
        return r;
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& r = static_cast<RenderLazySlot&>(ro);
        // A slot's position and expected height are looked up by its index, so a new index calls
        // for a new layout.
        if (r.index != index) {
            r.index = index;
            r.markNeedsLayout();
        }
    }
};

class RenderLazyRows final : public engine::RenderBoxContainer {
public:
    explicit RenderLazyRows(LazyPiecesPtr pieces) : pieces_(std::move(pieces)) {}
    void setPieces(LazyPiecesPtr pieces) {
        // Pieces are shared as const, so comparing pointers is enough to detect a new measurement.
        if (pieces != pieces_) {
            pieces_ = std::move(pieces);
            markNeedsLayout();
        }
    }
    const LazyPieces& pieces() const { return *pieces_; }

    // The laid-out top of entry i's own row: measured pieces above it count as they are.
    double rowTopOf(int i) const {
        // An entry's row sits at the bottom of its piece, below any divider and title. If tops[6]
        // is 264, the row height 44 and a built piece above came out 4 taller than measured, row 5
        // starts at 264 - 44 + 4 = 224. Pieces that are not built count as measured. i must be a
        // valid entry index.
        double shift = 0;
        for (const engine::RenderBoxPtr& c : children()) {
            const int at = static_cast<const RenderLazySlot&>(*c).index;
            if (at < i && c->hasSize()) {
                shift += c->size().height() - extentOf(at);
            }
        }
        return pieces_->tops[size_t(i) + 1] - pieces_->rowHeights[size_t(i)] + shift;
    }

    void performLayout() override {
        const engine::BoxConstraints& c = constraints();
        const double w = std::isfinite(c.maxWidth) ? c.maxWidth : std::max(c.minWidth, widest());
        // Sums the differences between real and measured heights so far. A piece measured as 44
        // that lays out at 48 moves those after it down by 4. This relies on the children being in
        // ascending index order, which LazyRowsState::build provides.
        double shift = 0;
        for (const engine::RenderBoxPtr& child : children()) {
            const int i = static_cast<const RenderLazySlot&>(*child).index;
            child->layout(engine::BoxConstraints(w, w, 0, engine::kInfinity), true);
            child->parentDataAs<engine::BoxParentData>()->offset =
                Offset(0, pieces_->tops[size_t(i)] + shift);
            shift += child->size().height() - extentOf(i);
        }
        // Unbuilt pieces contribute their measured extents, so the total height stays that of the
        // full list.
        setSize(c.constrain(Size(w, pieces_->tops.back() + shift)));
    }
    void paint(engine::PaintingContext& context, Offset offset) override {
        defaultPaint(context, offset);
    }
    bool hitTestChildren(engine::HitTestResult& result, Offset position) override {
        return defaultHitTestChildren(result, position);
    }

protected:
    // Answers from the measurements of all entries, so that the card does not change width as rows
    // scroll in. A built row can only widen the result, never narrow it.
    double computeMinIntrinsicWidth(double) override { return widest(); }
    double computeMaxIntrinsicWidth(double) override { return widest(); }
    double computeMinIntrinsicHeight(double) override { return pieces_->tops.back(); }
    double computeMaxIntrinsicHeight(double) override { return pieces_->tops.back(); }

private:
    double extentOf(int i) const { return pieces_->tops[size_t(i) + 1] - pieces_->tops[size_t(i)]; }
    double widest() {
        double w = pieces_->width;
        for (const engine::RenderBoxPtr& c : children()) {
            w = std::max(w, c->getMaxIntrinsicWidth(engine::kInfinity));
        }
        return w;
    }
    LazyPiecesPtr pieces_;
};

class LazyRowsBox final : public engine::MultiChildRenderObjectView {
public:
    LazyRowsBox(LazyPiecesPtr pieces, std::vector<ViewPtr> children)
        : MultiChildRenderObjectView(std::move(children)), pieces(std::move(pieces)) {}
    LazyPiecesPtr pieces;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderLazyRows>(pieces);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderLazyRows&>(ro).setPieces(pieces);
    }
};

class LazyRows final : public engine::StatefulView {
public:
    using Builder = std::function<ViewPtr(engine::BuildContext&, int)>;
    LazyRows(LazyPiecesPtr pieces, Builder builder, OffsetNotifierPtr scroll, double viewport,
             engine::KeyPtr key)
        : StatefulView(std::move(key)),
          pieces(std::move(pieces)),
          builder(std::move(builder)),
          scroll(std::move(scroll)),
          viewport(viewport) {}
    LazyPiecesPtr pieces;
    Builder builder;
    OffsetNotifierPtr scroll;
    // The height the card's content may reach, not the height it was laid out at. A shorter card
    // therefore just builds a few rows more.
    double viewport;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kMargin = 64;  // built beyond each edge of the view
};

class LazyRowsState final : public engine::State<LazyRows> {
public:
    void initState() override { listen(); }
    void didUpdateView(const LazyRows& old) override {
        // The listener id is only valid on the notifier it came from, so it is removed there
        // before listen() overwrites it.
        if (old.scroll != view().scroll) {
            if (old.scroll) {
                old.scroll->removeListener(id_);
            }
            listen();
        }
    }
    void dispose() override {
        if (view().scroll) {
            view().scroll->removeListener(id_);
        }
        State::dispose();
    }
    ViewPtr build(engine::BuildContext& context) override {
        const auto [first, last] = window();
        std::vector<ViewPtr> children;
        children.reserve(size_t(last - first));
        for (int i = first; i < last; ++i) {
            // The key is the entry's index, so when the window moves, rows present in both the old
            // and the new window keep their state.
            children.push_back(make<LazySlot>(i, view().builder(context, i), engine::valueKey(i)));
        }
        // Remembers the range just built. The scroll listener compares against it and rebuilds
        // only when a row enters or leaves the window, not on every pixel.
        shown_ = {first, last};
        return make<LazyRowsBox>(view().pieces, std::move(children));
    }

private:
    void listen() {
        if (view().scroll) {
            id_ = view().scroll->addListener([this] {
                if (window() != shown_) {
                    setState();
                }
            });
        }
    }
    // Returns a half-open range of entries. With rows of 44, an offset of 440 and a viewport of
    // 330, the span to cover is 376 .. 834. The first offset above 376 is 396, the end of piece 8,
    // so first is 8. The first top at or beyond 834 is 836, that of piece 19, so last is 19 and
    // rows 8 to 18 are built. tops holds at least its closing offset, so an empty list gives {0,
    // 0}.
    std::pair<int, int> window() const {
        const std::vector<double>& tops = view().pieces->tops;
        const double offset = view().scroll ? view().scroll->value() : 0;
        const double from = offset - LazyRows::kMargin;
        const double to = offset + view().viewport + LazyRows::kMargin;
        const int n = int(tops.size()) - 1;
        // The first piece ending below `from` through the last one starting above `to`.
        int first = int(std::upper_bound(tops.begin() + 1, tops.end(), from) - tops.begin()) - 1;
        int last = int(std::lower_bound(tops.begin(), tops.end() - 1, to) - tops.begin());
        first = std::clamp(first, 0, n);
        // last is clamped from first upward, so the range can be empty but not reversed, which the
        // reserve() in build depends on.
        last = std::clamp(last, first, n);
        return {first, last};
    }
    engine::ListenerId id_ = 0;
    std::pair<int, int> shown_{0, 0};
};

std::shared_ptr<engine::StateBase> LazyRows::createState() const {
    return std::make_shared<LazyRowsState>();
}

// ---- The row recogniser: follows one press over the rows and claims it only on release, so
// a scroll of the card can still take a drag ----

class RowPressRecognizer final : public engine::OneSequenceGestureRecognizer {
public:
    // Returning false leaves the pointer untracked, and the press is then none of this
    // recogniser's business.
    std::function<bool(Offset)> onStart;
    std::function<void(Offset)> onSlide, onEnd;
    std::function<void()> onCancel;

    // Follows one pointer at a time: a second finger is ignored until the first has ended.
    bool isPointerAllowed(const engine::PointerEvent& down) const override {
        return !pointer_ && down.buttons == engine::kPrimaryButton &&
               GestureRecognizer::isPointerAllowed(down);
    }
    // Winning may come before or after the release. If it comes first, only the flag is set and
    // the `up` event finishes the press. If the release came first, up_ is already set and the
    // press finishes here.
    void acceptGesture(int pointer) override {
        accepted_ = true;
        if (pointer_ == pointer && up_) {
            finish();
        }
    }
    void rejectGesture(int pointer) override {
        stopTrackingPointer(pointer);
        if (pointer_ == pointer) {
            pointer_.reset();
            up_.reset();
            if (onCancel) {
                onCancel();
            }
        }
    }

protected:
    void addAllowedPointer(const engine::PointerEvent& down) override {
        if (!onStart || !onStart(down.position)) {
            return;
        }
        pointer_ = down.pointer;
        up_.reset();
        accepted_ = false;
        startTrackingPointer(down.pointer, down.transform);
    }
    void handleEvent(const engine::PointerEvent& e) override {
        if (!pointer_ || e.pointer != *pointer_) {
            return;
        }
        switch (e.type) {
            case engine::PointerEventType::move:
                if (onSlide) {
                    onSlide(e.position);
                }
                break;
            case engine::PointerEventType::up:
                // Stored before the pointer is resolved, because resolving can lead straight into
                // acceptGesture(), which finishes only when up_ is set.
                up_ = e.position;
                stopTrackingPointer(e.pointer);
                if (accepted_) {
                    finish();
                } else {
                    resolvePointer(e.pointer, engine::GestureDisposition::accepted);
                }
                break;
            case engine::PointerEventType::cancel:
                resolvePointer(e.pointer, engine::GestureDisposition::rejected);
                break;
            default:
                break;
        }
    }
    // Nothing is left to do when tracking ends: the `up` and `cancel` branches have their own
    // calls that settle the press.
    void didStopTrackingLastPointer(int) override {}

private:
    // Needs up_ to be set. The position is copied and the state reset before onEnd runs, since
    // that callback may run an entry's action and close the menu.
    void finish() {
        const Offset at = *up_;
        pointer_.reset();
        up_.reset();
        if (onEnd) {
            onEnd(at);
        }
    }
    std::optional<int> pointer_;
    std::optional<Offset> up_;
    bool accepted_ = false;
};

// One submenu opening: which row of the level below was used, and where that row stood at that
// moment. push() measures top in the menu's coordinates, and width is the row's width plus the
// card's padding. The defaults remain if the row's box cannot be found.
struct MenuStep {
    int row = 0;
    double top = 0, height = 0, width = 160;
};

// One card's data, worked out anew from the steps on each build. `items` points into a list owned
// elsewhere: the view's own for the root, otherwise the children of `parent`, whose shared pointer
// keeps that list alive. A missing parent is what marks the root level.
struct MenuLevel {
    const std::vector<PopupMenuItemPtr>* items = nullptr;
    PopupMenuItemPtr parent;
    std::optional<MenuStep> step;
    double top = 0;
    double fromWidth = PopupMenu::kRootMinWidth, minWidth = PopupMenu::kRootMinWidth,
           maxWidth = PopupMenu::kRootMaxWidth;
};

// Holds the open path, the press under way and the spring value shared by all levels. In a row
// index, -1 stands for the header of the top submenu. Opening adds a step first and then animates.
// Closing animates first and removes the step at the end, so the card is there to be seen in both
// cases.
class PopupMenuState final : public engine::TickerProviderState<PopupMenu> {
public:
    void initState() override {
        auto self = weak(this);
        // Scrolling to the checked entry needs sizes and positions, which exist only once the
        // first frame has been laid out.
        context().addPostFrameCallback([self] {
            if (self && self->mounted()) {
                self->revealChecked();
            }
        });
    }

    void didChangeDependencies() override {
        TickerProviderState::didChangeDependencies();
        const PopupScope* scope = PopupScope::maybeOf(context());
        BoolNotifierPtr platter = scope ? scope->platter : nullptr;
        // The merged notifier is made again only for a new platter or on the first run. Making it
        // each time would have the listeners of every level subscribe afresh.
        if (platter != platter_ || !motion_) {
            platter_ = platter;
            unfold();  // makes the controller on first use
            motion_ = platter_ ? engine::Listenable::merge({unfold_, platter_})
                               : engine::ListenablePtr(unfold_);
        }
        runPicked_ = scope ? scope->runPicked : nullptr;
        // Has to come before carried_ and surface_ are reassigned, as it empties the callbacks
        // installed in the old scope's objects.
        clearSlots();
        carried_ = scope ? scope->carried : nullptr;
        surface_ = scope ? scope->surface : nullptr;
        auto self = weak(this);
        if (carried_) {
            // The press belongs to a control outside the menu, which forwards its moves through
            // these slots. They hold the state weakly and do nothing once it is gone.
            carried_->slide = [self](Offset p) {
                if (self) {
                    self->slideCarried(p);
                }
            };
            carried_->release = [self](Offset p) {
                if (self) {
                    self->releaseCarried(p);
                }
            };
            carried_->cancel = [self] {
                if (self) {
                    self->cancelCarried();
                }
            };
        }
        if (surface_) {
            surface_->topCardIn = [self](const engine::RenderObject& o) -> std::optional<Rect> {
                return self ? self->topCardIn(o) : std::nullopt;
            };
        }
    }

    void dispose() override {
        // The outside objects may outlive this state, so their callbacks are removed first. The
        // hold timer and the animation are stopped before the base class is disposed.
        clearSlots();
        cancelHold();
        if (unfold_) {
            unfold_->stop();
        }
        unfold_.reset();
        TickerProviderState::dispose();
    }

    ViewPtr build(engine::BuildContext& context) override {
        const std::vector<MenuLevel> levels = resolveLevels();
        const int top = int(levels.size()) - 1;
        // Keys are added but not removed, so a level at a given depth has the same key each time
        // it opens. rowBoxOf and topCardIn use them to reach the top card.
        while (cardKeys_.size() < levels.size()) {
            cardKeys_.push_back(engine::globalKey());
        }
        std::vector<ViewPtr> stack;
        for (int i = 0; i <= top; ++i) {
            stack.push_back(buildLevel(context, levels, i));
        }
        auto self = weak(this);
        std::vector<engine::GestureRecognizerFactory> gestures{
            engine::GestureRecognizerFactory::of<RowPressRecognizer>(
                [] { return std::make_unique<RowPressRecognizer>(); },
                [self](RowPressRecognizer& r) {
                    r.onStart = [self](Offset p) { return self && self->startPress(p); };
                    r.onSlide = [self](Offset p) {
                        if (self) {
                            self->slidePress(p);
                        }
                    };
                    r.onEnd = [self](Offset p) {
                        if (self) {
                            self->endPress(p);
                        }
                    };
                    r.onCancel = [self] {
                        if (self) {
                            self->cancelPress();
                        }
                    };
                })};
        ViewPtr menu = make<engine::RawGestureDetector>(
            std::move(gestures),
            make<engine::Stack>(std::move(stack), engine::Alignment::topRight(),
                                engine::StackFit::loose, engine::Clip::none),
            std::nullopt, menuKey_);
        ViewPtr elastic = make<engine::AnimatedBuilder>(
            platter_ ? engine::ListenablePtr(platter_) : engine::ListenablePtr(unfold_),
            [self](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
                ElasticPressOptions o;
                o.edgePull = true;
                o.swell = 16;
                // The press stretch is turned off while the platter is shown. The builder listens
                // to the platter so that this follows its changes.
                o.enabled = !(self && self->platter_ && self->platter_->value());
                return make<ElasticPress>(child, o);
            },
            menu);
        // With only the root open, a back action may close the whole popup. With a submenu open it
        // is held back, and the callback folds the top card instead.
        const bool single = top == 0;
        return make<engine::PopScope>(elastic, single, [self](bool didPop, const QVariant&) {
            if (!didPop && self) {
                self->pop();
            }
        });
    }

private:
    const engine::AnimationControllerPtr& unfold() {
        if (!unfold_) {
            // Starts at 1, the value at rest, and has no bounds so that the spring may run past 1
            // before it settles.
            unfold_ = engine::AnimationController::unbounded(*this, 1.0);
        }
        return unfold_;
    }

    void clearSlots() {
        if (carried_) {
            *carried_ = {};
        }
        if (surface_) {
            surface_->topCardIn = nullptr;
        }
    }

    std::vector<MenuLevel> resolveLevels() const {
        std::vector<MenuLevel> levels;
        MenuLevel root;
        root.items = &view().items;
        levels.push_back(root);
        for (const MenuStep& step : steps_) {
            const MenuLevel& p = levels.back();
            // The entries can change while a submenu is open. A step whose row no longer exists or
            // no longer has children ends the list, so there may be fewer levels than steps.
            if (step.row < 0 || step.row >= int(p.items->size()) ||
                (*p.items)[size_t(step.row)]->children.empty()) {
                break;
            }
            const PopupMenuItemPtr& entry = (*p.items)[size_t(step.row)];
            MenuLevel l;
            l.items = &entry->children;
            l.parent = entry;
            l.step = step;
            // The card starts 8 above the row that opened it. With its padding of 8, its header
            // then falls exactly on that row: a row at 96 gives a card at 88 and a header at 96.
            // The limit keeps the card from starting above the menu.
            l.top = std::max(step.top - 8, 0.0);
            const PopupMenu::WidthRange w = PopupMenu::submenuWidths(step.width, p.minWidth);
            l.fromWidth = w.from;
            l.minWidth = w.min;
            l.maxWidth = w.max;
            // `p` refers to an element of this vector, and adding one may move its storage, so
            // everything needed from `p` is read before this line.
            levels.push_back(l);
        }
        return levels;
    }

    ViewPtr buildLevel(engine::BuildContext&, const std::vector<MenuLevel>& levels, int i) {
        const int top = int(levels.size()) - 1;
        const int depth = top - i;
        const bool covered = depth > 0;
        const MenuLevel level = levels[size_t(i)];
        // The row of a covered card from which the next card opened. It is painted invisible but
        // keeps its space, because the submenu's header stands in its place.
        const std::optional<int> pressedAway =
            i < top ? std::optional<int>(steps_[size_t(i)].row) : std::nullopt;
        // That row's top within its own card, toward which the card shrinks.
        const double y = i < top ? steps_[size_t(i)].top - level.top : 0.0;
        auto self = weak(this);
        auto key = cardKeys_[size_t(i)];
        ViewPtr levelView = make<engine::AnimatedBuilder>(
            motion_,
            [self, level, i, top, depth, covered, pressedAway, y, key](engine::BuildContext& c,
                                                                       const ViewPtr&) -> ViewPtr {
                if (!self) {
                    return make<engine::SizedBox>(0.0, 0.0);
                }
                return self->buildFrame(c, level, i, top, depth, covered, pressedAway, y, key);
            });
        // A covered card's rows take no pointer, so a tap anywhere on it folds the top card rather
        // than picking an entry.
        if (covered) {
            engine::GestureCallbacks g;
            g.onTap = [self] {
                if (self) {
                    self->pop();
                }
            };
            levelView =
                make<engine::GestureDetector>(g, levelView, engine::HitTestBehavior::opaque);
        }
        const bool nested = top > 0;
        auto moving = [self, nested] {
            // The exact comparison with 1.0 works because landUnfold() and landFold() write
            // exactly 1 when the spring has finished. While a submenu is open the levels keep
            // their own layers even at rest.
            return self && (nested || self->unfold_->value() != 1.0 ||
                            (self->platter_ && self->platter_->value()));
        };
        return make<engine::Padding>(engine::EdgeInsets{0, level.top, 0, 0},
                                     make<LevelBoundary>(motion_, moving, levelView),
                                     engine::valueKey(i));
    }

    ViewPtr buildFrame(engine::BuildContext& context, const MenuLevel& level, int i, int top,
                       int depth, bool covered, std::optional<int> pressedAway, double y,
                       const engine::KeyPtr& key) {
        const ThemeData& theme = *Theme::of(context);
        const ColorScheme& scheme = theme.scheme();
        // `u` is the raw spring value and may overshoot. It shapes the card, while the clamped `t`
        // serves widths, shadows and dimming, which must stay in range.
        const double u = unfold_->value();
        const double t = std::clamp(u, 0.0, 1.0);
        // Only a submenu's card on top follows the unfolding. The root has no step and is drawn in
        // full.
        const bool opening = i == top && level.step.has_value();
        // The width reaches its final limits after the first 30 percent. With a minimum growing
        // from 200 to 224, t = 0.15 gives k = 0.5 and 212.
        const double k = opening ? std::min(t / 0.3, 1.0) : 1.0;
        const double minW = lerp(level.fromWidth, level.minWidth, k);
        const double maxW = lerp(level.fromWidth, level.maxWidth, k);
        const double maxH = level.parent
                                ? engine::kInfinity
                                : PopupMenu::maxRootHeight(MediaQuery::textScaleOf(context));
        // How deeply the card is covered, as a continuous number. Halfway through an unfolding,
        // the card directly below has 0.5 and the one below that 1.5. The first is then scaled to
        // 0.975 and the second to 0.925, so cards glide from one depth to the next.
        const double c = covered ? depth - 1 + t : 0.0;
        const double s = std::max(1 - 0.05 * c, 0.0);
        const double shadow = covered ? std::max(1 - c / 3, 1.0 / 6) : opening ? t : 1.0;

        const bool lazy = !level.parent && level.items->size() > kLazyEntries;
        // The limits apply to the whole card. The content inside has 8 less on each side, hence
        // 16.
        ViewPtr rows = lazy ? buildLazyContent(context, level, i == top, pressedAway, minW - 16,
                                               maxW - 16, maxH - 16)
                            : buildContent(context, level, i == top, pressedAway);
        ViewPtr content = make<engine::Padding>(
            engine::EdgeInsets::all(8), make<MenuScroll>(rows, lazy ? lazyOffset_ : nullptr));
        if (covered) {
            content = make<engine::IgnorePointer>(content);
        }
        ViewPtr surface = make<Surface>(Surface::Options{}, content);

        PopupMenuCard::Options o;
        o.unfold = opening ? u : 1.0;
        if (opening) {
            // The opening row's height and its top relative to this card, from which the card
            // grows.
            o.origin = PopupMenuCard::Origin{level.step->height, level.step->top - level.top};
        }
        o.shadows = menuShadows(scheme, shadow);
        o.fill = SurfaceLevelExt::colorOf(
            scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
        // Each level of depth darkens the card by 0.2, up to 0.4 in all.
        o.dim = scheme.surface.withAlpha(float(std::min(0.2 * c, 0.4)));
        o.fading = platter_ && platter_->value();
        if (LiquidGlassScope::of(context)) {
            // The glass comes in over the first 35 percent of the unfolding.
            const double g = opening ? span(u, 0, 0.35) : 1.0;
            o.glass = LiquidGlassStyle::menu(scheme).scale(g);
            o.rim = popupRimOf(scheme).scale(g);
        }
        ViewPtr card = make<PopupMenuCard>(
            o, make<engine::ConstrainedBox>(engine::BoxConstraints(minW, maxW, 0, maxH), surface),
            key);
        // Recedes toward its top-right corner, moved down to the row that opened the next. The
        // wrappers stay in place at rest so the keyed card is never moved.
        card = make<engine::Transform>(engine::Matrix::fromScale(s, s), card,
                                       engine::Alignment::topRight(), Offset(0, y));
        // While the platter is shown, the covered cards are not painted, so only the top card is
        // seen.
        const double opacity = covered && platter_ && platter_->value() ? 0.0 : 1.0;
        return make<engine::Opacity>(opacity, card);
    }

    // Root menus longer than this build only the entries in view.
    static constexpr size_t kLazyEntries = 32;

    ViewPtr buildLazyContent(engine::BuildContext& context, const MenuLevel& level, bool isTop,
                             std::optional<int> pressedAway, double minWidth, double maxWidth,
                             double viewport) {
        const LazyPiecesPtr pieces = lazyPiecesOf(context, *level.items, minWidth, maxWidth);
        // Finds the first entry given as checked. Later toggles are left out on purpose of the
        // search, which matches revealLazyChecked(), and one entry at most gets the key, since a
        // global key may stand in only one place.
        int checked = -1;
        for (size_t n = 0; n < level.items->size(); ++n) {
            if ((*level.items)[n]->checked.value_or(false)) {
                checked = int(n);
                break;
            }
        }
        auto self = weak(this);
        const std::vector<PopupMenuItemPtr>* items = level.items;
        LazyRows::Builder builder = [self, items, isTop, pressedAway, checked](
                                        engine::BuildContext& c, int n) -> ViewPtr {
            if (!self) {
                return make<engine::SizedBox>(0.0, 0.0);
            }
            const PopupMenuItemPtr& item = (*items)[size_t(n)];
            std::vector<ViewPtr> parts;
            // The order and sizes of these parts are what lazyPiecesOf() counts: a divider of 17
            // except before the first entry, then the title, then the row. A change to one needs
            // the same change to the other.
            if (item->section) {
                if (n > 0) {
                    parts.push_back(make<Divider>(17, 1));
                }
                if (item->section->title) {
                    parts.push_back(self->sectionTitle(c, *item->section->title));
                }
            }
            ViewPtr row = self->buildItem(c, item, n, isTop);
            if (pressedAway && *pressedAway == n) {
                row = make<engine::Opacity>(0.0, row);
            }
            if (n == checked) {
                row = make<engine::KeyedSubtree>(row, self->checkedKey_);
            }
            if (parts.empty()) {
                return row;
            }
            parts.push_back(row);
            return engine::column(std::move(parts),
                                  engine::columnConfig(engine::MainAxisAlignment::start,
                                                       engine::CrossAxisAlignment::stretch,
                                                       engine::MainAxisSize::min));
        };
        return make<LazyRows>(pieces, std::move(builder), lazyOffset_, viewport, lazyKey_);
    }

    // Each entry's extent and intrinsic width from its texts alone, as its row would lay out.
    LazyPiecesPtr lazyPiecesOf(engine::BuildContext& context,
                               const std::vector<PopupMenuItemPtr>& items, double minWidth,
                               double maxWidth) {
        const auto* scope = context.dependOnInheritedViewOfExactType<engine::DefaultTextStyle>();
        const engine::TextStyle base = scope ? scope->style : engine::TextStyle{};
        const engine::TextStyle label = textStyleOf(context, AppTextStyle::subheadline);
        const engine::TextStyle detail = textStyleOf(context, AppTextStyle::footnote);
        const EmojiFont* font = EmojiFont::of(context);
        // Measuring runs over the whole list, while buildFrame runs on each tick of the motion, so
        // the result is kept as long as the list, the width limits, the text styles and the emoji
        // font are the same. toggle() drops it explicitly, as a check mark changes a row's width.
        if (pieces_ && piecesItems_ == &items && piecesCount_ == items.size() &&
            piecesRange_ == std::make_pair(minWidth, maxWidth) && piecesLabel_ == label &&
            piecesDetail_ == detail && piecesBase_ == base && piecesFont_ == font) {
            return pieces_;
        }
        // Plain texts in a style with a line height are measured by their advance; others
        // (emoji runs, line breaks) are laid out as their row would lay them out.
        struct Measurer {
            engine::TextStyle style;
            QFontMetricsF metrics;
            std::optional<double> line;
        };
        auto measurerOf = [&](const engine::TextStyle& style) {
            const engine::TextStyle merged = base.merge(style);
            std::optional<double> line;
            // The line height is a factor of the font size: 1.5 at size 14 gives 21. Without a
            // factor it stays empty, which sends the text through a real layout.
            if (merged.height) {
                line = *merged.height * merged.fontSize.value_or(14.0);
            }
            return Measurer{style, QFontMetricsF(merged.toFont()), line};
        };
        const Measurer labelText = measurerOf(label), detailText = measurerOf(detail);
        struct Text {
            const Measurer* m = nullptr;
            QString text;
            int lines = 1;
            double width = 0, height = 0;
            // The height once wrapped into `room` (at most `lines` lines).
            double heightIn(double room, const engine::TextStyle& base,
                            const EmojiFont* font) const {
                // A text that fits, or may take only one line, has the single-line height already
                // measured. Only a longer detail is laid out again, wrapped into the room it
                // really gets.
                if (width <= room || lines == 1) {
                    return height;
                }
                engine::ParagraphStyle ps;
                ps.maxLines = lines;
                ps.ellipsis = QStringLiteral("\u2026");
                engine::Paragraph p(EmojiText::spanOf(text, m->style, font), base.merge(m->style),
                                    ps);
                p.layout(std::max(room, 0.0));
                return p.height();
            }
        };
        auto measure = [&](const QString& text, const Measurer& m, int lines) {
            Text t;
            // Keeps a pointer to the measurer, so the measurer must outlive the entries. Both are
            // locals of the surrounding function.
            t.m = &m;
            t.text = text;
            t.lines = lines;
            const engine::TextSpan span = EmojiText::spanOf(text, m.style, font);
            const bool plain = span.children.empty() && m.line && !text.contains(QChar('\n')) &&
                               !text.contains(QChar(0x2028));
            if (plain) {
                // Rounded up, so that the row is not narrower than its text by a fraction of a
                // pixel.
                t.width = std::ceil(m.metrics.horizontalAdvance(text));
                t.height = *m.line;
                return t;
            }
            engine::ParagraphStyle ps;
            ps.maxLines = lines;
            ps.ellipsis = QStringLiteral("\u2026");
            engine::Paragraph p(span, base.merge(m.style), ps);
            t.width = p.maxIntrinsicWidth();
            // The stored height is that of one line. A text with a line break would report two
            // here, so it is laid out again with a limit of one.
            engine::ParagraphStyle one = ps;
            one.maxLines = 1;
            engine::Paragraph first(span, base.merge(m.style), one);
            first.layout(engine::kInfinity);
            t.height = first.height();
            return t;
        };
        struct Entry {
            Text label, detail, title;
            bool mark = false;
        };
        std::vector<Entry> entries(items.size());
        double widest = 0;
        for (size_t n = 0; n < items.size(); ++n) {
            const PopupMenuItem& item = *items[n];
            Entry& e = entries[n];
            // Has to agree with buildRow() on which rows show a chevron or a check mark.
            e.mark = !item.children.empty() || (item.checked.has_value() && isChecked(items[n]));
            e.label = measure(item.label, labelText, 1);
            double texts = e.label.width;
            if (item.detail) {
                e.detail = measure(*item.detail, detailText, 2);
                texts = std::max(texts, e.detail.width);
            }
            // Mirrors buildRow(). With a mark: padding 12 + 8, then a gap of 8 and an icon of 16.
            // Without one: padding 12 + 12. A leading glyph takes 20 plus a gap of 12. A text of
            // 100 with both therefore needs 44 + 32 + 100 = 176.
            const double row = (e.mark ? 20 + 24 : 24) + (item.glyph ? 32 : 0) + texts;
            widest = std::max(widest, row);
            if (item.section && item.section->title) {
                e.title = measure(*item.section->title, detailText, 1);
                widest = std::max(widest, 24 + e.title.width);
            }
        }
        auto pieces = std::make_shared<LazyPieces>();
        pieces->width = widest;
        // The width the rows will be given, which decides where details wrap. The upper limit is
        // raised to the lower one if needed, since std::clamp requires them in order.
        const double w = std::clamp(widest, minWidth, std::max(minWidth, maxWidth));
        pieces->tops.reserve(items.size() + 1);
        pieces->rowHeights.reserve(items.size());
        double top = 0;
        for (size_t n = 0; n < items.size(); ++n) {
            const PopupMenuItem& item = *items[n];
            Entry& e = entries[n];
            pieces->tops.push_back(top);
            // Two entries with a label height of 20, the second starting a section whose title is
            // 18 high, give tops of 0, 44 and 44 + 17 + 28 + 44 = 133. The 10 added to a title is
            // its vertical padding of 8 + 2.
            if (item.section) {
                top += n > 0 ? 17 : 0;
                top += item.section->title ? 10 + e.title.height : 0;
            }
            double texts = e.label.height;
            if (item.detail) {
                const double room = w - (e.mark ? 20 + 24 : 24) - (item.glyph ? 32 : 0);
                texts += e.detail.heightIn(room, base, font);
            }
            // Vertical padding of 12 on both sides around the tallest of the texts, the glyph and
            // the mark.
            const double row = 24 + std::max({texts, item.glyph ? 20.0 : 0.0, e.mark ? 16.0 : 0.0});
            pieces->rowHeights.push_back(row);
            top += row;
        }
        // The closing offset, one more than there are entries. It is the total height, and it also
        // keeps tops from being empty.
        pieces->tops.push_back(top);
        pieces_ = pieces;
        piecesItems_ = &items;
        piecesCount_ = items.size();
        piecesRange_ = {minWidth, maxWidth};
        piecesLabel_ = label;
        piecesDetail_ = detail;
        piecesBase_ = base;
        piecesFont_ = font;
        return pieces_;
    }

    bool isChecked(const PopupMenuItemPtr& item) const {
        // A toggle flips the state the entry was given with. A checked entry toggled once shows as
        // unchecked, and after a second toggle it has left the set and shows as checked again.
        return item->checked.value_or(false) != (toggled_.count(item.get()) != 0);
    }

    ViewPtr buildContent(engine::BuildContext& context, const MenuLevel& level, bool isTop,
                         std::optional<int> pressedAway) {
        std::vector<ViewPtr> entries;
        bool checkedKeyUsed = false;
        for (size_t n = 0; n < level.items->size(); ++n) {
            const PopupMenuItemPtr& item = (*level.items)[n];
            if (item->section) {
                if (n > 0) {
                    entries.push_back(make<Divider>(17, 1));
                }
                if (item->section->title) {
                    entries.push_back(sectionTitle(context, *item->section->title));
                }
            }
            ViewPtr row = buildItem(context, item, int(n), isTop);
            if (pressedAway && *pressedAway == int(n)) {
                row = make<engine::Opacity>(0.0, row);
            }
            // Only the root level marks an entry to be revealed, and only the first one, because
            // the same global key must not appear twice.
            if (!level.parent && !checkedKeyUsed && item->checked.value_or(false)) {
                checkedKeyUsed = true;
                row = make<engine::KeyedSubtree>(row, checkedKey_);
            }
            entries.push_back(row);
        }
        const auto stretch =
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min);
        if (!level.parent) {
            return engine::column(std::move(entries), stretch);
        }
        auto self = weak(this);
        // The chevron makes its quarter turn along with the unfolding, and keeps it on the header
        // of a covered level.
        const double turns = isTop ? 0.25 * unfold_->value() : 0.25;
        // The header repeats the parent entry under index -1. Its action folds the submenu, or
        // opens it again if it is already folding.
        ViewPtr header = buildRow(
            context, -1, level.parent,
            [self] {
                if (self) {
                    self->toggleTop();
                }
            },
            isTop && pressed_ == -1, turns, !folding_);
        entries.insert(entries.begin(), make<Divider>(17, 1));
        ViewPtr body = engine::column(std::move(entries), stretch);
        if (isTop) {
            // The entries fade in between 5 and 40 percent of the unfolding, while the header
            // stays visible as the continuation of the row it came from.
            body = make<engine::Opacity>(span(unfold_->value(), 0.05, 0.4), body);
            // While folding, the entries take no presses, but the header does, so the fold can
            // still be turned round.
            if (folding_) {
                body = make<engine::IgnorePointer>(body);
            }
        }
        return engine::column({header, body}, stretch);
    }

    ViewPtr buildItem(engine::BuildContext& context, const PopupMenuItemPtr& item, int index,
                      bool isTop) {
        auto self = weak(this);
        std::function<void()> action;
        // Children take precedence: an entry that has them opens a submenu and its own onPressed
        // is not used. An entry with neither gets an empty action, which makes the row disabled.
        if (!item->children.empty()) {
            action = [self, index] {
                if (self) {
                    self->push(index);
                }
            };
        } else if (item->onPressed) {
            // The action can outlive the entry, so it holds it weakly and does nothing once the
            // entry is gone.
            std::weak_ptr<const PopupMenuItem> weakItem = item;
            // A toggling entry leaves the menu open, whereas the other kind closes it through
            // select().
            if (item->toggles) {
                action = [self, weakItem] {
                    if (auto it = weakItem.lock(); it && self) {
                        self->toggle(it);
                    }
                };
            } else {
                action = [self, weakItem] {
                    if (auto it = weakItem.lock(); it && self) {
                        self->select(it->onPressed);
                    }
                };
            }
        }
        return buildRow(context, index, item, action, isTop && pressed_ == index, std::nullopt,
                        !item->children.empty());
    }

    ViewPtr buildRow(engine::BuildContext& context, int index, const PopupMenuItemPtr& item,
                     std::function<void()> action, bool highlighted,
                     std::optional<double> arrowTurns, bool holdable) {
        const ThemeData& theme = *Theme::of(context);
        const ColorScheme& scheme = theme.scheme();
        const bool enabled = action != nullptr;
        const Color textColor = enabled ? scheme.onSurface : scheme.onSurface.withAlpha(0.3f);
        const Color detailColor =
            enabled ? scheme.onSurfaceVariant : scheme.onSurfaceVariant.withAlpha(0.3f);
        const bool hasChildren = !item->children.empty();
        const bool checked = item->checked.has_value() && isChecked(item);

        ViewPtr mark;
        if (hasChildren) {
            mark = make<GlyphIcon>(chevronGlyph(), GlyphIcon::Options{{}, 16.0, textColor});
            const double turns = arrowTurns.value_or(0);
            if (turns != 0) {
                mark = make<engine::Transform>(engine::Matrix().rotate(turns * 360), mark);
            }
        } else if (checked) {
            mark = make<GlyphIcon>(checkGlyph(), GlyphIcon::Options{{}, 16.0, textColor});
        }

        engine::TextStyle label = textStyleOf(context, AppTextStyle::subheadline);
        label.color = toEngineColor(textColor);
        std::vector<ViewPtr> texts{make<EmojiText>(item->label, label, 1)};
        if (item->detail) {
            engine::TextStyle detail = textStyleOf(context, AppTextStyle::footnote);
            detail.color = toEngineColor(detailColor);
            texts.push_back(make<EmojiText>(*item->detail, detail, 2));
        }
        std::vector<ViewPtr> parts;
        if (item->glyph) {
            parts.push_back(make<GlyphIcon>(item->glyph, GlyphIcon::Options{{}, 20.0, textColor}));
            parts.push_back(make<engine::SizedBox>(12.0, 0.0));
        }
        parts.push_back(make<engine::Expanded>(engine::column(
            std::move(texts),
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::start, engine::MainAxisSize::min))));
        if (mark) {
            parts.push_back(make<engine::SizedBox>(8.0, 0.0));
            parts.push_back(mark);
        }
        // The paddings and gaps of this row are repeated as sums in lazyPiecesOf(). Changing them
        // here alone would put long menus out of place.
        const engine::EdgeInsets padding =
            mark ? engine::EdgeInsets{12, 12, 8, 12} : engine::EdgeInsets::all(12);
        ViewPtr content = make<engine::Padding>(padding, engine::row(std::move(parts)));
        const RoundedSuperellipseBorder shape = AppShape::all(16);
        if (highlighted) {
            const Color fill = Color::fromArgb32(scheme.isDark() ? 0x40CCCCCC : 0x66BCBCBC);
            engine::BoxDecoration fillDecoration;
            fillDecoration.color = toEngineColor(fill);
            content = make<engine::ClipRSuperellipse>(
                engine::Radius(16, 16), make<engine::DecoratedBox>(fillDecoration, content));
        }
        PressRegion::Options po;
        po.onPressed = action;
        po.shape = shape;
        po.overlay = PressOverlay::standard();
        // The region's own semantics are left out, because the Semantics around it already
        // describes the row as one button with the tap action.
        po.excludeSemantics = true;
        ViewPtr region = make<PressRegion>(po, content);
        engine::SemanticsConfiguration sem;
        sem.isButton = true;
        sem.isEnabled = enabled;
        sem.mergesDescendants = true;
        if (item->checked.has_value()) {
            sem.isChecked = isChecked(item);
        }
        if (enabled) {
            sem.actions[engine::SemanticsAction::tap] = action;
        }
        const bool rowHoldable = index == -1 ? holdable : !item->children.empty();
        // The metadata wraps the whole row including its padding, so a hit anywhere on it has the
        // row in its path.
        return make<MenuRowMeta>(MenuRow{index, action, rowHoldable},
                                 make<engine::Semantics>(sem, region));
    }

    // Its vertical padding of 8 + 2 and side padding of 12 + 12 are counted in lazyPiecesOf() as
    // 10 and 24.
    ViewPtr sectionTitle(engine::BuildContext& context, const QString& title) {
        engine::TextStyle style = textStyleOf(context, AppTextStyle::footnote);
        style.color = toEngineColor(Theme::of(context)->scheme().onSurfaceVariant);
        engine::SemanticsConfiguration sem;
        sem.isHeader = true;
        sem.label = title;
        return make<engine::Semantics>(sem,
                                       make<engine::Padding>(engine::EdgeInsets{12, 8, 12, 2},
                                                             make<EmojiText>(title, style, 1)));
    }

    // ---- Actions ----

    void select(const std::function<void()>& action) {
        // The menu is closed before the action runs. In the other order, a page opened by the
        // action would be on top and would be popped in the menu's place.
        if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
            nav->pop();
        }
        // When the scope supplies a runner, it gets the action and decides when to call it.
        // Otherwise the action runs right here.
        if (runPicked_) {
            runPicked_(action);
        } else if (action) {
            action();
        }
    }

    void toggle(const PopupMenuItemPtr& item) {
        // erase() returns 0 when the entry was not in the set, and only then is it added.
        if (!toggled_.erase(item.get())) {
            toggled_.insert(item.get());
        }
        pieces_.reset();  // a check mark may come or go
        setState();
        if (item->onPressed) {
            item->onPressed();
        }
    }

    void push(int index) {
        MenuStep step;
        // The row is measured before the step is added, because rowBoxOf() searches the level that
        // is on top at the moment.
        auto* menuBox = menuBox_();
        if (engine::RenderBox* rowBox = rowBoxOf(index);
            rowBox && menuBox && rowBox->hasSize() && menuBox->hasSize()) {
            const Offset o = rowBox->localToGlobal(Offset(), menuBox);
            step.top = o.y();
            step.height = rowBox->size().height();
            // The row's width plus the card's padding of 8 on both sides, which makes it the width
            // of the parent card.
            step.width = rowBox->size().width() + 16;
        }
        step.row = index;
        PopupUnfoldNotification().dispatch(context());
        setState([&] {
            folding_ = false;
            steps_.push_back(step);
        });
        // The new card starts out at the shape of its row and the spring opens it from there.
        unfold_->setValue(0);
        unfoldTop();
    }

    void unfoldTop() {
        static const engine::SpringDescription spring =
            springWithDuration(engine::fromMillis(420), 0.15);
        springTo(spring, 1.0);
        landUnfold().detach();
    }

    // Writes exactly 1 after the spring, which the check for motion in buildLevel needs in order
    // to drop the extra layers. The menu may be closed during the wait, so the state is held
    // weakly and the controller by its own pointer. If a fold has begun meanwhile, the value is
    // left to it.
    base::Task<void> landUnfold() {
        auto self = weak(this);
        engine::AnimationControllerPtr c = unfold_;
        const bool done = co_await c->finished();
        if (done && self && self->mounted() && !self->folding_) {
            c->setValue(1);
        }
    }

    void pop() {
        // A second call during the fold is ignored, so one card is closed at a time.
        if (steps_.empty() || folding_) {
            return;
        }
        static const engine::SpringDescription spring =
            springWithDuration(engine::fromMillis(340), 0);
        setState([&] { folding_ = true; });
        springTo(spring, 0.0);
        landFold().detach();
    }

    base::Task<void> landFold() {
        auto self = weak(this);
        engine::AnimationControllerPtr c = unfold_;
        const bool done = co_await c->finished();
        // The header may have reopened the submenu during the wait. folding_ is then false and the
        // step must stay.
        if (!done || !self || !self->mounted() || !self->folding_) {
            co_return;
        }
        self->setState([&] {
            self->folding_ = false;
            const MenuStep last = self->steps_.back();
            self->steps_.pop_back();
            // If the press is still on the header, the highlight passes to the row that opened the
            // submenu, since that row now lies in the same place.
            if (self->pressed_ == -1) {
                self->pressed_ = last.row;
            }
        });
        // The value has reached 0, but the card now on top is one at rest. Without this, a parent
        // that is itself a submenu would be drawn folded.
        c->setValue(1);
    }

    void toggleTop() {
        if (folding_) {
            // Turns a running fold round from where it is, without adding a step.
            setState([&] { folding_ = false; });
            unfoldTop();
        } else {
            pop();
        }
    }

    // Starts from the present value and velocity, so reversing halfway makes no jump.
    void springTo(const engine::SpringDescription& spring, double target) {
        unfold_->animateWith(std::make_shared<engine::SpringSimulation>(
            spring, unfold_->value(), target, unfold_->velocity()));
    }

    // ---- Finding rows ----

    engine::RenderBox* menuBox_() const {
        engine::BuildContext* c = menuKey_->currentContext();
        return c ? dynamic_cast<engine::RenderBox*>(c->findRenderObject()) : nullptr;
    }

    engine::RenderBox* rowBoxOf(int index) const {
        // The top level's row of this index.
        engine::RenderBox* found = nullptr;
        const size_t top = resolveLevels().size() - 1;
        engine::BuildContext* c =
            top < cardKeys_.size() ? cardKeys_[top]->currentContext() : nullptr;
        if (!c) {
            return nullptr;
        }
        // Looks through the top card only, since each level numbers its rows from 0. A row of a
        // long menu that is not built at the moment is not found, and push() then keeps its
        // default geometry.
        std::function<void(engine::RenderObject&)> walk = [&](engine::RenderObject& o) {
            if (found) {
                return;
            }
            if (auto* r = dynamic_cast<RenderMenuRow*>(&o); r && r->row.index == index) {
                found = r;
                return;
            }
            o.visitChildren(walk);
        };
        if (engine::RenderObject* ro = c->findRenderObject()) {
            walk(*ro);
        }
        return found;
    }

    std::optional<MenuRow> rowAt(Offset global) const {
        engine::RenderBox* box = menuBox_();
        if (!box || !box->hasSize() || box->size().width() <= 0 || box->size().height() <= 0) {
            return std::nullopt;
        }
        Offset local = box->globalToLocal(global);
        // The press effect paints the menu stretched while its layout stays as it is, so the point
        // is mapped back from the painted bounds. For a box 200 wide painted from -5 with a width
        // of 210, a point at 205 becomes 210 * 200 / 210 = 200.
        const Rect painted = ElasticPress::paintBoundsOf(*box);
        if (painted.width() > 0 && painted.height() > 0) {
            local = Offset((local.x() - painted.left()) * box->size().width() / painted.width(),
                           (local.y() - painted.top()) * box->size().height() / painted.height());
        }
        engine::HitTestResult result;
        box->hitTest(result, local);
        // The hit path runs from the innermost object outward, and the first row met is the one
        // under the point. A divider or a section title yields none.
        for (const engine::HitTestEntry& e : result.path()) {
            if (auto* r = dynamic_cast<RenderMenuRow*>(e.target.get())) {
                return r->row;
            }
        }
        return std::nullopt;
    }

    std::optional<Rect> topCardIn(const engine::RenderObject& other) const {
        const size_t top = resolveLevels().size() - 1;
        // Only an open submenu has a rectangle to report. With just the root there is none.
        if (top == 0 || top >= cardKeys_.size()) {
            return std::nullopt;
        }
        engine::BuildContext* c = cardKeys_[top]->currentContext();
        auto* card = c ? dynamic_cast<RenderPopupMenuCard*>(c->findRenderObject()) : nullptr;
        auto* to = dynamic_cast<const engine::RenderBox*>(&other);
        if (!card || !to || !card->attached() || !card->hasSize()) {
            return std::nullopt;
        }
        // Uses the unfolded part of the card rather than its full size, so the answer is right
        // during the animation as well.
        const Rect r = card->visibleRect();
        const Offset a = to->globalToLocal(card->localToGlobal(r.topLeft()));
        const Offset b = to->globalToLocal(card->localToGlobal(r.bottomRight()));
        return Rect(a, b);
    }

    // ---- Presses ----

    bool startPress(Offset global) {
        std::optional<MenuRow> row = rowAt(global);
        if (!row) {
            return false;
        }
        hold(row);
        return true;
    }

    // Moves the highlight to a row, or to none, and starts the hold time over. Clearing holdFired_
    // here means that after a hold has opened a submenu, sliding to one of its rows makes the
    // release count again.
    void hold(const std::optional<MenuRow>& row) {
        cancelHold();
        holdFired_ = false;
        const std::optional<int> index =
            row && row->onPressed ? std::optional<int>(row->index) : std::nullopt;
        if (index != pressed_) {
            setState([&] { pressed_ = index; });
        }
        if (row && row->onPressed && row->holdable) {
            auto self = weak(this);
            const int at = row->index;
            std::function<void()> action = row->onPressed;
            holdTimer_ = base::Executor::current().postDelayed(
                base::Millis(PopupMenu::kHoldMillis), [self, at, action] {
                    // The press may have ended or moved to another row by now, and the action must
                    // not run then.
                    if (!self || !self->mounted() || self->pressed_ != at) {
                        return;
                    }
                    // Cleared before the action, because the timer has fired and there is nothing
                    // left to cancel.
                    self->holdTimer_.reset();
                    action();
                    if (self) {
                        self->setState([&] {
                            // After a hold has opened a submenu, the pointer rests on its header,
                            // so the highlight goes there. holdFired_ stops the coming release
                            // from acting on that header and folding the submenu straight away.
                            self->pressed_ = -1;
                            self->holdFired_ = true;
                        });
                    }
                });
        }
    }

    void cancelHold() {
        if (holdTimer_) {
            base::Executor::current().cancel(*holdTimer_);
            holdTimer_.reset();
        }
    }

    void slidePress(Offset global) {
        std::optional<MenuRow> row = rowAt(global);
        if (row && !row->onPressed) {
            row.reset();
        }
        const std::optional<int> index = row ? std::optional<int>(row->index) : std::nullopt;
        // Moves within the same row must not restart the hold timer, or a slightly unsteady finger
        // would keep postponing it.
        if (index == pressed_) {
            return;
        }
        hold(row);
    }

    void endPress(Offset global) {
        std::function<void()> action;
        if (!holdFired_) {
            // The row under the release decides, looked up anew. The action is copied, since the
            // rows may be rebuilt or removed before it has finished.
            if (std::optional<MenuRow> row = rowAt(global)) {
                action = row->onPressed;
            }
        }
        // The highlight and timer are cleared before the action, which may close the menu.
        cancelPress();
        if (action) {
            action();
        }
    }

    void cancelPress() {
        cancelHold();
        holdFired_ = false;
        if (mounted() && pressed_) {
            setState([&] { pressed_.reset(); });
        }
    }

    ElasticPressState* elastic() const {
        engine::BuildContext* c = menuKey_->currentContext();
        return c ? ElasticPress::maybeOf(*c) : nullptr;
    }

    void slideCarried(Offset global) {
        // A carried press began outside the menu, so the stretch effect has not seen it go down.
        // It is started at the first move after the platter is gone, and engaged_ makes sure that
        // this happens once and is matched by one release.
        if (!engaged_ && !(platter_ && platter_->value())) {
            engaged_ = true;
            if (ElasticPressState* e = elastic()) {
                e->press(global);
            }
        }
        if (engaged_) {
            if (ElasticPressState* e = elastic()) {
                e->drag(global);
            }
        }
        slidePress(global);
    }

    void releaseCarried(Offset global) {
        // The stretch is let go first, because the release may run an action that closes the menu.
        disengage();
        endPress(global);
    }

    void cancelCarried() {
        disengage();
        cancelPress();
    }

    void disengage() {
        if (engaged_) {
            engaged_ = false;
            if (ElasticPressState* e = elastic()) {
                e->release();
            }
        }
    }

    void revealChecked() {
        // This key has a context only when the long-menu form is in use.
        if (engine::BuildContext* lazy = lazyKey_->currentContext()) {
            revealLazyChecked(*lazy);
            return;
        }
        engine::BuildContext* c = checkedKey_->currentContext();
        if (!c) {
            return;
        }
        auto* row = dynamic_cast<engine::RenderBox*>(c->findRenderObject());
        engine::RenderObject* o = row ? row->parent() : nullptr;
        // Climbs from the checked row to the scroll box that contains it.
        while (o && !dynamic_cast<RenderMenuScroll*>(o)) {
            o = o->parent();
        }
        auto* scroll = dynamic_cast<RenderMenuScroll*>(o);
        if (!scroll || !row->hasSize() || !scroll->child()) {
            return;
        }
        // Measured against the scrolled content and not the box, so the present offset does not
        // enter into it.
        const double rowTop = row->localToGlobal(Offset(), scroll->child()).y();
        const double alignment = 6.0 / 13.0;
        // Puts 6/13 of the free height above the row. With a view of 330, rows of 44 and the row
        // at 440, the free height is 286, of which 132 go above, so the offset becomes 308 and
        // three rows show before the checked one. scrollTo() limits this near the ends.
        scroll->scrollTo(rowTop - (scroll->size().height() - row->size().height()) * alignment);
    }

    // The checked entry may not be built yet, so its place comes from the measured extents instead
    // of a render box. Scrolling there changes the notifier, which makes LazyRows build the rows
    // around it. The rows must be the scroll box's direct child.
    void revealLazyChecked(engine::BuildContext& lazy) {
        auto* rows = dynamic_cast<RenderLazyRows*>(lazy.findRenderObject());
        auto* scroll = rows ? dynamic_cast<RenderMenuScroll*>(rows->parent()) : nullptr;
        if (!scroll || !scroll->hasSize()) {
            return;
        }
        const std::vector<PopupMenuItemPtr>& items = view().items;
        for (size_t n = 0; n < items.size(); ++n) {
            if (items[n]->checked.value_or(false)) {
                const double h = rows->pieces().rowHeights[n];
                const double alignment = 6.0 / 13.0;
                scroll->scrollTo(rows->rowTopOf(int(n)) -
                                 (scroll->size().height() - h) * alignment);
                return;
            }
        }
    }

    // 0 when the top submenu is folded into its row, 1 when open or when nothing moves.
    engine::AnimationControllerPtr unfold_;
    engine::ListenablePtr motion_;
    OffsetNotifierPtr lazyOffset_ = std::make_shared<engine::ValueNotifier<double>>(0.0);
    std::shared_ptr<const engine::GlobalKey<>> lazyKey_ = engine::globalKey();
    LazyPiecesPtr pieces_;
    // Used only to compare addresses, and not read through.
    const std::vector<PopupMenuItemPtr>* piecesItems_ = nullptr;
    size_t piecesCount_ = 0;
    std::pair<double, double> piecesRange_;
    engine::TextStyle piecesLabel_, piecesDetail_, piecesBase_;
    const EmojiFont* piecesFont_ = nullptr;
    // The open path from the root outward. A step stays here while its card is folding.
    std::vector<MenuStep> steps_;
    bool folding_ = false;
    // The highlighted row of the top level, -1 for its header, empty for none.
    std::optional<int> pressed_;
    bool holdFired_ = false;
    bool engaged_ = false;
    std::optional<base::TimerId> holdTimer_;
    std::shared_ptr<const engine::GlobalKey<>> menuKey_ = engine::globalKey();
    std::vector<std::shared_ptr<const engine::GlobalKey<>>> cardKeys_;
    std::shared_ptr<const engine::GlobalKey<>> checkedKey_ = engine::globalKey();
    // Addresses of the entries whose check state differs from the one they were given with. They
    // are only compared, so the set does not keep the entries alive.
    std::set<const PopupMenuItem*> toggled_;
    BoolNotifierPtr platter_;
    PopupScope::RunPicked runPicked_;
    CarriedPressPtr carried_;
    PopupSurfacePtr surface_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PopupMenu::createState() const {
    return std::make_shared<PopupMenuState>();
}

double PopupMenu::maxRootHeight(double textScale) {
    // Room for seven and a half rows plus the card's padding, so that a cut row hints at more
    // below. At a text scale of 1 this is 7.5 * 44 + 16 = 346, at 1.5 it is 7.5 * 54 + 16 = 421.
    const double row = 24 + 20 * textScale;
    return 7.5 * row + 16;
}

PopupMenu::WidthRange PopupMenu::submenuWidths(double rowWidth, double parentMin) {
    // A submenu starts at its parent's width and grows by 12 percent. From 200 the minimum becomes
    // 224. The maximum is at least that, so the limits stay in order even under a very wide
    // parent.
    const double w = std::max(rowWidth, parentMin);
    return {w, 1.12 * w, std::max(1.12 * w, kRootMaxWidth)};
}

// ---- Card ----

Rect PopupMenuCard::rectOf(Size size, double unfold, std::optional<Origin> origin) {
    const Rect bounds(Offset(), size);
    if (!origin) {
        return bounds;
    }
    // Each edge moves on its own from the opening row to the full card. For a size of 200 x 300
    // and a row at 8 with a height of 44, unfold 0 gives 8 .. 192 by 8 .. 52, and 0.5 gives 4 ..
    // 196 by 4 .. 176. Values beyond 1 reach past the layout size.
    const double l = lerp(8, bounds.left(), unfold);
    const double t = lerp(origin->top, bounds.top(), unfold);
    const double r = lerp(size.width() - 8, bounds.right(), unfold);
    const double b = lerp(origin->top + origin->height, bounds.bottom(), unfold);
    return Rect(Offset(l, t), Offset(r, b));
}

double PopupMenuCard::radiusOf(double unfold, std::optional<Origin> origin) {
    // Grows from the rows' corner radius of 16 to the card's 24. The limit guards against a spring
    // value far below 0.
    return origin ? std::max(lerp(16, 24, unfold), 0.0) : 24.0;
}

engine::RenderObjectPtr PopupMenuCard::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderPopupMenuCard>(options);
}

void PopupMenuCard::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    static_cast<RenderPopupMenuCard&>(ro).setOptions(options);
}

RenderPopupMenuCard::~RenderPopupMenuCard() {
    if (pane_) {
        pane_->release();
    }
}

void RenderPopupMenuCard::setOptions(PopupMenuCard::Options options) {
    // Compared before the new options are moved in, since afterwards there would be nothing to
    // compare with.
    const bool same = options.unfold == options_.unfold && options.origin == options_.origin &&
                      options.shadows == options_.shadows && options.fill == options_.fill &&
                      options.dim == options_.dim && options.fading == options_.fading &&
                      options.glass == options_.glass && options.rim == options_.rim;
    // Only gaining or losing the glass affects compositing. Other changes need just a repaint.
    const bool compositing = options.glass.has_value() != options_.glass.has_value();
    options_ = std::move(options);
    if (compositing) {
        markNeedsCompositingBitsUpdate();
    }
    if (!same) {
        markNeedsPaint();
    }
}

// The one source of the card's present shape, shared by painting, hit testing and topCardIn().
Rect RenderPopupMenuCard::visibleRect() const {
    return PopupMenuCard::rectOf(size(), options_.unfold, options_.origin);
}

bool RenderPopupMenuCard::hitTest(engine::HitTestResult& result, Offset position) {
    // Parts not yet unfolded are laid out but not visible, so they must not take a press.
    if (!hasSize() || !visibleRect().contains(position)) {
        return false;
    }
    return RenderProxyBox::hitTest(result, position);
}

void RenderPopupMenuCard::paint(engine::PaintingContext& context, Offset offset) {
    const Rect rect = visibleRect();
    // Nothing can be seen, so the glass and the clip layer of an earlier frame are dropped.
    if (!child() || rect.width() <= 0 || rect.height() <= 0) {
        if (pane_) {
            pane_->clear();
        }
        clip_.reset();
        return;
    }
    const double radius = PopupMenuCard::radiusOf(options_.unfold, options_.origin);
    const engine::Radius rr(radius, radius);
    // Three backgrounds are possible: shadows and a plain fill, none at all while the morph is
    // running, or the glass pane. The first two clear a pane left from before, so that it does not
    // linger behind the card.
    if (!options_.glass) {
        if (pane_) {
            pane_->clear();
        }
        engine::Canvas& canvas = context.canvas();
        for (const engine::BoxShadow& s : options_.shadows) {
            engine::Paint p = engine::Paint::fill(s.color);
            p.maskBlurSigma = s.blurSigma();
            canvas.drawRSuperellipse(
                engine::RSuperellipse::fromRectAndRadius(rect.translated(offset + s.offset), rr),
                p);
        }
        const engine::RSuperellipse outline =
            engine::RSuperellipse::fromRectAndRadius(rect.translated(offset), rr);
        canvas.drawRSuperellipse(outline, engine::Paint::fill(toEngineColor(options_.fill)));
    } else if (options_.fading) {
        // The morph's platter stands behind the content.
        if (pane_) {
            pane_->clear();
        }
    } else {
        if (!pane_) {
            // The pane's callback may come after this object is gone, so it holds it weakly.
            std::weak_ptr<RenderObject> self = this->self();
            pane_ = std::make_unique<LiquidGlassPane>([self] {
                if (auto ro = self.lock()) {
                    ro->markNeedsPaint();
                }
            });
        }
        LiquidGlassPane::Options o;
        o.shadows = options_.shadows;
        o.hold = Rect(Offset(), size()).translated(offset);
        o.rim = options_.rim;
        pane_->paint(context, rect.translated(offset), LiquidGlassCorners::circular(radius),
                     *options_.glass, o);
        if (options_.rim) {
            options_.rim->paintLine(context.canvas(), rect.translated(offset), radius);
        }
    }
    // The path is in the card's own coordinates, as the clip adds the offset itself. The child is
    // painted at its final size and place throughout, and only the clip grows, so the rows do not
    // stretch as the card unfolds.
    engine::Path path;
    path.addPath(engine::RSuperellipse::fromRectAndRadius(rect, rr).toPath());
    const Color dim = options_.dim;
    clip_ = context.pushClipPath(
        needsCompositing(), offset, Rect(Offset(), size()), path,
        [this, dim, rect, rr](engine::PaintingContext& c, Offset o) {
            c.paintChild(*child(), o);
            // The dimming goes over the content within the same clip, so it covers the rows as
            // well as the background.
            if (dim.a() > 0) {
                c.canvas().drawRSuperellipse(
                    engine::RSuperellipse::fromRectAndRadius(rect.translated(o), rr),
                    engine::Paint::fill(toEngineColor(dim)));
            }
        },
        engine::Clip::antiAlias, clip_);
}

}  // namespace orlith
