/*
 * Merges the panes below a surface into one painted shape. A RenderGooPane finds its nearest
 * RenderGooSurface when attached and registers there; detaching or destroying it takes it out
 * again. Presses, pane layouts and setter changes mark the surface for repaint, and paint then
 * gathers the rectangles afresh, orders them with gooRows, derives the neck widths, gets the
 * outline through a one-entry cache and draws shadows, shape and child in that order. Surface and
 * panes hold raw pointers to each other, so whichever dies first must unlink itself.
 */
#include "orlith_ui/goo_surface.h"

#include <algorithm>
#include <cmath>

#include "engine/gestures/hit_test.h"
#include "engine/rendering/object.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/goo.h"
#include "orlith_ui/navigation_dock.h"

namespace orlith {

using engine::Offset;
using engine::Rect;

namespace {

// Marks that a context lies inside a goo surface; never tells dependants of a rebuild.
class GooScope final : public engine::InheritedView {
public:
    explicit GooScope(engine::ViewPtr child) : InheritedView(std::move(child)) {}
    bool updateShouldNotify(const engine::InheritedView&) const override { return false; }
};

// Carries the view's settings to the render object. Updates go through the setters, which compare
// first, so a rebuild with equal values causes no repaint.
class GooSurfaceBox final : public engine::SingleChildRenderObjectView {
public:
    GooSurfaceBox(const GooSurface& s)
        : SingleChildRenderObjectView(s.child),
          glass(s.glass),
          color(s.color),
          shadows(s.shadows) {}
    std::optional<LiquidGlassStyle> glass;
    Color color;
    std::vector<engine::BoxShadow> shadows;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderGooSurface>(glass, color, shadows);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& s = static_cast<RenderGooSurface&>(ro);
        s.setGlass(glass);
        s.setColor(color);
        s.setShadows(shadows);
    }
};

// The nearest press transform above the pane decides; 0, meaning unpressed, when there is none.
double pressOf(const engine::RenderObject& pane) {
    for (const engine::RenderObject* p = pane.parent(); p; p = p->parent()) {
        if (const auto* t = dynamic_cast<const RenderPressTransform*>(p)) {
            return t->press();
        }
    }
    return 0;
}

// The comparisons are negated so that a rectangle with a NaN edge counts as empty too.
bool empty(const Rect& r) {
    return !(r.left() < r.right()) || !(r.top() < r.bottom());
}

}  // namespace

engine::ViewPtr GooSurface::build(engine::BuildContext&) const {
    return engine::make<GooScope>(engine::make<GooSurfaceBox>(*this));
}

bool GooSurface::of(engine::BuildContext& context) {
    return context.dependOnInheritedViewOfExactType<GooScope>() != nullptr;
}

// The interaction states go unused: a press reaches the surface through the render tree, in
// pressOf and followPresses, without a rebuild.
engine::ViewPtr GooSurface::buttonBackground(engine::BuildContext&, InteractionStates,
                                             engine::ViewPtr child) {
    return engine::make<GooPane>(std::move(child));
}

engine::RenderObjectPtr GooPane::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderGooPane>();
}

// ---- rows ----

bool gooSameRow(const Rect& a, const Rect& b) {
    // With heights 40 and 20 the centres must be less than 10 apart; exactly 10 makes two rows.
    return std::abs(a.center().y() - b.center().y()) < std::min(a.height(), b.height()) / 2;
}

// Sorts by vertical centre, cuts the sequence into rows, then sorts each row by horizontal centre.
// Both sorts are stable, so items with equal centres keep the order they came in.
std::vector<GooItem> gooRows(std::vector<GooItem> items) {
    std::erase_if(items, [](const GooItem& i) { return empty(i.rect); });
    std::stable_sort(items.begin(), items.end(), [](const GooItem& a, const GooItem& b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    std::vector<std::vector<GooItem>> rows;
    for (const GooItem& item : items) {
        // Compares with the row's first item, not its latest, so a row cannot creep downwards:
        // with heights of 20 and centres at 0, 8 and 16, the second joins the first (8 < 10) but
        // the third starts a new row. This relies on the sort by x coming later, while the first
        // item is still the topmost.
        if (rows.empty() || !gooSameRow(rows.back().front().rect, item.rect)) {
            rows.emplace_back();
        }
        rows.back().push_back(item);
    }
    std::vector<GooItem> out;
    out.reserve(items.size());
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const GooItem& a, const GooItem& b) {
            return a.rect.center().x() < b.rect.center().x();
        });
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// ---- surface ----

RenderGooSurface::RenderGooSurface(std::optional<LiquidGlassStyle> glass, Color color,
                                   std::vector<engine::BoxShadow> shadows)
    : glass_(std::move(glass)), color_(color), shadows_(std::move(shadows)) {}

// Panes may outlive the surface; clearing their back pointers keeps their own teardown from
// calling into a destroyed object.
RenderGooSurface::~RenderGooSurface() {
    for (RenderGooPane* p : panes_) {
        p->surface_ = nullptr;
    }
    if (pane_) {
        pane_->release();
    }
}

void RenderGooSurface::setGlass(std::optional<LiquidGlassStyle> g) {
    if (g == glass_) {
        return;
    }
    // alwaysNeedsCompositing depends on whether there is a glass style, not on which one, so
    // swapping one style for another needs just a repaint.
    const bool compositingChanged = g.has_value() != glass_.has_value();
    glass_ = std::move(g);
    if (compositingChanged) {
        markNeedsCompositingBitsUpdate();
    }
    markNeedsPaint();
}

void RenderGooSurface::setColor(Color c) {
    if (c == color_) {
        return;
    }
    color_ = c;
    markNeedsPaint();
}

void RenderGooSurface::setShadows(std::vector<engine::BoxShadow> s) {
    if (s == shadows_) {
        return;
    }
    shadows_ = std::move(s);
    markNeedsPaint();
}

// Registering a pane twice keeps one entry. The list does not own its panes.
void RenderGooSurface::addPane(RenderGooPane& pane) {
    if (std::find(panes_.begin(), panes_.end(), &pane) == panes_.end()) {
        panes_.push_back(&pane);
    }
    markNeedsPaint();
}

void RenderGooSurface::removePane(RenderGooPane& pane) {
    std::erase(panes_, &pane);
    markNeedsPaint();
}

void RenderGooSurface::handleEvent(const engine::PointerEvent& event, const engine::HitTestEntry&) {
    if (event.type == engine::PointerEventType::down ||
        event.type == engine::PointerEventType::move ||
        event.type == engine::PointerEventType::hover) {
        // Other event types leave the last position standing. Paint tests it against the pane
        // rectangles, which are in the surface's coordinates.
        pointer_ = event.localPosition;
    }
}

void RenderGooSurface::clearPane() {
    if (pane_) {
        pane_->clear();
    }
}

// Paint can run many times with unchanged geometry, for instance after a colour change, so the
// last outline is kept with the inputs it came from. The returned reference holds until a call
// with different inputs replaces the entry.
const engine::Path& RenderGooSurface::outlineOf(const std::vector<Rect>& rects,
                                                const std::vector<double>& blends) {
    if (!cache_ || cache_->rects != rects || cache_->blends != blends) {
        cache_ = Cache{blends, gooOutline(rects, blends), rects};
        ++outlinesComputed_;
    }
    return cache_->path;
}

// Draws the shadows outside the shape only, so that they do not show through a translucent fill or
// glass. Outline and bounds must already include the paint offset.
void RenderGooSurface::paintShadows(engine::Canvas& canvas, const engine::Path& outline,
                                    const Rect& bounds) const {
    if (shadows_.empty()) {
        return;
    }
    double reach = 0;
    for (const engine::BoxShadow& s : shadows_) {
        // How far a shadow can extend past the bounds: an offset of (3, 4) with blur radius 10
        // gives 5 + 20 = 25. The largest value over all shadows sizes the clip.
        reach = std::max(reach, std::hypot(s.offset.x(), s.offset.y()) + 2 * s.blurRadius);
    }
    engine::Path clip;
    // Under the even-odd rule the outline inside the larger rectangle becomes a hole in the clip.
    clip.setFillRule(Qt::OddEvenFill);
    clip.addRect(bounds.adjusted(-reach, -reach, reach, reach));
    clip.addPath(outline);
    canvas.save();
    canvas.clipPath(clip, true);
    for (const engine::BoxShadow& s : shadows_) {
        engine::Paint paint = engine::Paint::fill(s.color);
        paint.maskBlurSigma = s.blurSigma();
        canvas.drawPath(outline.translated(s.offset), paint);
    }
    canvas.restore();
}

// Works in the surface's own coordinates throughout and adds the offset just when drawing, so
// scrolling the surface does not invalidate the cached outline.
void RenderGooSurface::paint(engine::PaintingContext& context, Offset offset) {
    std::vector<GooItem> items;
    for (RenderGooPane* p : panes_) {
        // A detached pane or one without a finished layout has no usable geometry yet. The negated
        // size tests also reject NaN.
        if (!p->attached() || !p->hasSize() || p->needsLayout() || !(p->size().width() > 0) ||
            !(p->size().height() > 0)) {
            continue;
        }
        const Rect painted = ElasticPress::paintBoundsOf(*p);
        items.push_back({pressOf(*p), p->getTransformTo(this).mapRect(painted)});
    }
    items = gooRows(std::move(items));
    lastItems_ = items;
    lastBlends_.clear();
    // With no pane to show, an earlier glass pane must be cleared, but the child is still painted.
    if (items.empty()) {
        lastGlow_.reset();
        clearPane();
        RenderProxyBox::paint(context, offset);
        return;
    }
    std::vector<Rect> rects;
    rects.reserve(items.size());
    Rect bounds = items.front().rect;
    for (const GooItem& i : items) {
        rects.push_back(i.rect);
        bounds = bounds.united(i.rect);
    }
    for (std::size_t j = 0; j + 1 < items.size(); ++j) {
        // One width per neighbouring pair, so one fewer than the items. A pair in one row gets 8
        // at rest, growing with the stronger press: lifts 0 and 0.5 give 8 * 0.5 + 8 = 12. A pair
        // in different rows gets 0.
        lastBlends_.push_back(gooSameRow(items[j].rect, items[j + 1].rect)
                                  ? 8 * std::max(items[j].lift, items[j + 1].lift) + 8
                                  : 0);
    }
    const engine::Path& outline = outlineOf(rects, lastBlends_);
    paintShadows(context.canvas(), outline.translated(offset), bounds.translated(offset));
    if (!glass_) {
        lastGlow_.reset();
        // The glass may have been switched off since the last paint, so its pane is cleared before
        // the flat fill.
        clearPane();
        context.canvas().drawPath(outline.translated(offset),
                                  engine::Paint::fill(toEngineColor(color_)));
    } else {
        const GooItem* top = &items.front();
        for (const GooItem& i : items) {
            // The most pressed pane carries the glow; the strict comparison gives a tie to the
            // earlier one in row order.
            if (i.lift > top->lift) {
                top = &i;
            }
        }
        // The glow follows the pointer just while it lies within that pane, and otherwise sits at
        // the pane's centre.
        const Offset glowAt =
            pointer_ && top->rect.contains(*pointer_) ? *pointer_ : top->rect.center();
        if (!pane_) {
            // The callback holds a weak reference: a strong one would form a cycle, since the
            // surface owns the pane that keeps the callback.
            std::weak_ptr<RenderObject> self = this->self();
            pane_ = std::make_unique<LiquidGlassPane>([self] {
                if (auto ro = self.lock()) {
                    ro->markNeedsPaint();
                }
            });
        }
        // The glass gets its outline, pane rectangles and glow relative to the top left of the
        // bounds, whose place on the canvas is passed separately.
        const Offset origin = bounds.topLeft();
        LiquidGlassGoo goo;
        goo.outline = outline.translated(-origin);
        goo.panes.reserve(rects.size());
        for (const Rect& r : rects) {
            goo.panes.push_back(r.translated(-origin));
        }
        goo.necks = lastBlends_;
        LiquidGlassPane::Options o;
        o.glow.position = glowAt - origin;
        // Half the diagonal of a square as high as the pane: a height of 40 gives about 28.3. The
        // strength below is 0 without a press, so a resting surface has no visible glow.
        o.glow.radius = top->rect.height() / std::sqrt(2.0);
        o.glow.strength = top->lift * 0.16;
        o.glow.softness = 0;
        pane_->paint(context, bounds.translated(offset), goo, *glass_, o);
        lastGlow_ = o.glow;
        // Stored in surface coordinates, unlike the position handed to the glass.
        lastGlow_->position = glowAt;
    }
    RenderProxyBox::paint(context, offset);
}

// ---- pane ----

RenderGooPane::~RenderGooPane() {
    // Covers a pane destroyed without a detach. After a detach both members are empty and nothing
    // happens here.
    if (unfollow_) {
        unfollow_();
    }
    if (surface_) {
        surface_->removePane(*this);
    }
}

// Stops at the nearest surface, so nested surfaces keep their panes apart. Without a surface
// above, the pane acts as a plain proxy box.
void RenderGooPane::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    for (engine::RenderObject* p = parent(); p; p = p->parent()) {
        if (auto* s = dynamic_cast<RenderGooSurface*>(p)) {
            surface_ = s;
            break;
        }
    }
    if (!surface_) {
        return;
    }
    surface_->addPane(*this);
    // Weak, because the press subscription may still fire after the surface is gone.
    std::weak_ptr<RenderObject> surface = surface_->self();
    unfollow_ = ElasticPress::followPresses(*this, [surface] {
        if (auto s = surface.lock()) {
            s->markNeedsPaint();
        }
    });
}

void RenderGooPane::detach() {
    if (unfollow_) {
        // Moved out and nulled before the call, so a nested detach cannot unsubscribe twice; a
        // moved-from std::function is not guaranteed to be empty.
        auto unfollow = std::move(unfollow_);
        unfollow_ = nullptr;
        unfollow();
    }
    if (surface_) {
        surface_->removePane(*this);
        surface_ = nullptr;
    }
    RenderProxyBox::detach();
}

void RenderGooPane::performLayout() {
    RenderProxyBox::performLayout();
    if (surface_) {
        // The surface draws this pane's shape, so a new size or place has to repaint the surface
        // and not just the pane.
        surface_->markNeedsPaint();
    }
}

}  // namespace orlith
