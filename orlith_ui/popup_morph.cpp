/*
 * Draws a popup growing out of its anchor and, when dismissed, shrinking back into it. openingOf
 * turns seconds since the start into a body rect, corner radius, progress and optional source
 * rect, and both the opening and the return take their geometry from it. The render object listens
 * to the animation and repaints on each tick; paint picks paintFrame, paintReturn or a plain
 * shrink and fade. A change to reverse status freezes the current frame, value and card, and those
 * snapshots are the start of the closing motion, so they must be taken before it is painted. Sizes
 * and offsets are in the box's own coordinates, with the paint offset added last.
 */
#include "orlith_ui/popup_morph.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/simulation.h"
#include "engine/painting/layer.h"
#include "engine/painting/picture.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/goo.h"
#include "orlith_ui/liquid_glass.h"

namespace orlith {

using engine::Offset;
using engine::Rect;

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
Offset lerpOffset(Offset a, Offset b, double t) {
    return Offset(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t));
}
Rect centred(Offset c, double w, double h) {
    return Rect(c.x() - w / 2, c.y() - h / 2, w, h);
}
// How far a rect exceeds a square on its short side. At most one axis is non-zero: 100 × 40 gives
// (60, 0) and a square gives (0, 0).
Offset beyondRound(const Rect& r) {
    return Offset(std::max(r.width() - r.height(), 0.0), std::max(r.height() - r.width(), 0.0));
}
double sign(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
// The end points are fixed at (0, 0) and (1, 1), so the polynomial needs just the two control
// points. Bisection relies on x rising with s, which holds while x1 and x2 stay within 0 to 1; 30
// halvings leave an error of about 1e-9.
double cubic(double x1, double y1, double x2, double y2, double t) {
    // Solves the curve's x for t by bisection, then reads y.
    auto at = [](double a, double b, double s) {
        return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 30; ++i) {
        s = (lo + hi) / 2;
        (at(x1, x2, s) < t ? lo : hi) = s;
    }
    return at(y1, y2, s);
}
double easeOut(double t) {
    return cubic(0.0, 0.0, 0.58, 1.0, t);
}
double easeIn(double t) {
    return cubic(0.42, 0.0, 1.0, 1.0, t);
}
double easeInOut(double t) {
    return cubic(0.42, 0.0, 0.58, 1.0, t);
}
double ease(double t) {
    return cubic(0.25, 0.1, 0.25, 1.0, t);
}

// With mass 1, stiffness 400 and damping 30.16 the damping ratio is 30.16 / 40, about 0.75, so the
// value overshoots 1 before settling. Users that need a fraction, such as an opacity, must clamp
// it.
const engine::SpringSimulation& openSpring() {
    static const engine::SpringSimulation s({1, 400, 30.16}, 0, 1, 0);
    return s;
}
// Runs the other way, from 1 down to 0, and dips slightly below 0 on the way since its damping
// ratio is 27 / 36.
const engine::SpringSimulation& cornerSpring() {
    static const engine::SpringSimulation s({1, 324, 27}, 1, 0, 0);
    return s;
}
const engine::SpringSimulation& dropletSpring() {
    static const engine::SpringSimulation s({1, 165, 20.55237212586421}, 0, 1, 0);
    return s;
}

// A negative radius is raised to 0 here, so callers may pass the raw result of their
// interpolation.
engine::Path outlineOf(const Rect& r, double radius) {
    const double rr = std::max(radius, 0.0);
    return engine::RSuperellipse::fromRectAndRadius(r, engine::Radius(rr, rr)).toPath();
}

// Maps `from`'s centre onto `to`'s centre, scaled by `scale`.
engine::Matrix contentTransform(const Rect& to, double scale, const Rect& from) {
    const Offset b = to.center(), r = from.center();
    return engine::Matrix(scale, 0, 0, scale, b.x() - scale * r.x(), b.y() - scale * r.y());
}

}  // namespace

// A single pulse that is 0 at the start, exactly 1 at t = peak, and then decays; a larger k makes
// it narrower. With peak 0.098 and k 3.3 it is back to about 0.36 at t = 0.196. The early return
// also keeps pow from getting a negative base with a fractional exponent, which would give NaN.
double PopupMorph::bump(double t, double peak, double k) {
    if (t <= 0) {
        return 0;
    }
    const double q = t / peak;
    return std::pow(q, k) * std::exp((1 - q) * k);
}

PopupMorph::Opening PopupMorph::openingOf(const Rect& d, const Rect& r, double t, bool hasSource) {
    // Unclamped on purpose of the geometry: the overshoot past 1 carries into the size and
    // position, while the terms that must not go negative clamp it themselves.
    const double a = openSpring().x(t);
    const double w = r.width();
    // The body starts as a square of 41% of the anchor's short side, because h starts out equal to
    // w. For a 100 × 40 anchor that is 16.4 × 16.4, and the extra below stretches it to 76.4 ×
    // 16.4. At a = 1 the factor is 1 and the body is exactly r.
    const double c = w > 0 ? lerp(std::min(d.width(), d.height()) * 0.41 / w, 1, a) : 1;
    const double h = lerp(w, r.height(), a);
    const double dy = r.center().y() - d.center().y();
    // A short push towards the popup's side of the anchor, strongest at 0.098 s. For dy = 100 it
    // peaks at 23 + 12.4 = 35.4; below a distance of 30 the first part shrinks in proportion, so a
    // popup centred on its anchor gets no push.
    const double g =
        hasSource ? sign(dy) * (std::min(std::abs(dy) / 30, 1.0) * 23 + std::abs(dy) * 0.124) *
                        bump(t, 0.098, 3.3)
                  : 0;
    const Offset centre = lerpOffset(d.center(), r.center(), a) + Offset(0, g);
    // Without the clamp, the spring's overshoot would turn the extra negative and narrow the body
    // below its target.
    const Offset extra = beyondRound(d) * clamp01(1 - a);
    Opening o;
    o.body = centred(centre, std::max(w * c + extra.x(), 0.0), std::max(h * c + extra.y(), 0.0));
    // The corners hold for the first 0.07 s and then relax, leaving a radius of 24 at rest unless
    // half the height is smaller. At the start h / 2 wins: with w = 200 it is 100 against 96 + 24,
    // so the small square body is a round drop.
    const double corners = cornerSpring().x(std::max(t - 0.07, 0.0));
    o.radius = std::max(std::min(h / 2, 0.48 * w * corners + 24) * c, 0.0);
    o.progress = a;
    if (hasSource) {
        const double scale = lerp(1, 0.25, a);
        // Half the longer side of the source at its final quarter size, plus 36, so the shrunken
        // source stays at least 36 inside the popup's edges. A 40 × 40 anchor gives 5 + 36 = 41.
        const double inset = std::max(d.width(), d.height()) * 0.125 + 36;
        const Rect inner = r.adjusted(inset, inset, -inset, -inset);
        Offset target = r.center();
        // std::clamp needs its lower bound not to exceed the upper one, so a popup too small for
        // the inset sends the source to its centre instead.
        if (inner.width() > 0 && inner.height() > 0) {
            const Offset p = lerpOffset(d.center(), r.center(), 0.25);
            target = Offset(std::clamp(p.x(), inner.left(), inner.right()),
                            std::clamp(p.y(), inner.top(), inner.bottom()));
        }
        o.source =
            centred(lerpOffset(d.center(), target, a), d.width() * scale, d.height() * scale);
    }
    return o;
}

engine::RenderObjectPtr PopupMorph::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderPopupMorph>(options);
}

void PopupMorph::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    static_cast<RenderPopupMorph&>(ro).setOptions(options);
}

LiquidGlassRim popupRimOf(const ColorScheme& scheme) {
    return scheme.isDark() ? LiquidGlassRim{0.27, 0.1, 0.02, 0.22}
                           : LiquidGlassRim{0.25, 0.15, 0.09, 0.16};
}

RenderPopupMorph::RenderPopupMorph(PopupMorph::Options options) : options_(std::move(options)) {}

RenderPopupMorph::~RenderPopupMorph() {
    if (pane_) {
        pane_->release();
    }
}

// Made on first use and then kept; clearPane empties it without destroying it. The callback holds
// a weak reference, so the pane does not keep its own render object alive and a late call after
// destruction does nothing.
LiquidGlassPane& RenderPopupMorph::ensurePane() {
    if (!pane_) {
        std::weak_ptr<RenderObject> self = this->self();
        pane_ = std::make_unique<LiquidGlassPane>([self] {
            if (auto ro = self.lock()) {
                ro->markNeedsPaint();
            }
        });
    }
    return *pane_;
}

void RenderPopupMorph::clearPane() {
    if (pane_) {
        pane_->clear();
    }
}

void RenderPopupMorph::setOptions(PopupMorph::Options options) {
    const bool relisten = options.animation != options_.animation ||
                          options.platter != options_.platter ||
                          options.sourceImage != options_.sourceImage;
    const bool repaint = relisten || options.anchor != options_.anchor ||
                         options.sourceColor != options_.sourceColor ||
                         options.surfaceColor != options_.surfaceColor ||
                         options.shadows != options_.shadows || options.glass != options_.glass;
    // The old listeners have to be removed while options_ still holds the objects they were added
    // to, hence the swap between unlisten and listen. While detached there is nothing to move, and
    // attach will listen to whatever options are current.
    if (relisten && listening_) {
        unlisten();
        options_ = std::move(options);
        listen();
    } else {
        options_ = std::move(options);
    }
    if (repaint) {
        markNeedsPaint();
    }
}

void RenderPopupMorph::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    listen();
}

void RenderPopupMorph::detach() {
    unlisten();
    RenderProxyBox::detach();
}

// The listeners capture a bare this, so they must not outlive the attachment; detach removes them.
// The flag makes repeated calls harmless and keeps the stored ids paired with the registrations
// they came from.
void RenderPopupMorph::listen() {
    if (listening_) {
        return;
    }
    listening_ = true;
    if (options_.animation) {
        tickId_ = options_.animation->addListener([this] { markNeedsPaint(); });
        statusId_ = options_.animation->addStatusListener(
            [this](engine::AnimationStatus s) { statusChanged(s); });
    }
    if (options_.platter) {
        platterId_ = options_.platter->addListener([this] { markNeedsPaint(); });
    }
    if (options_.sourceImage) {
        // paintFrame draws nothing while a source is set but has no picture yet, so the picture's
        // arrival has to trigger a repaint.
        imageId_ = options_.sourceImage->addListener([this] { markNeedsPaint(); });
    }
}

void RenderPopupMorph::unlisten() {
    if (!listening_) {
        return;
    }
    listening_ = false;
    if (options_.animation) {
        options_.animation->removeListener(tickId_);
        options_.animation->removeStatusListener(statusId_);
    }
    if (options_.platter) {
        options_.platter->removeListener(platterId_);
    }
    if (options_.sourceImage) {
        options_.sourceImage->removeListener(imageId_);
    }
}

// Takes the snapshot the return starts from. An opening interrupted halfway keeps its partial
// frame; a fully open popup stores no frame, which paintReturn reads as the settled card. The card
// is reset first so that one from an earlier dismissal cannot be reused.
void RenderPopupMorph::statusChanged(engine::AnimationStatus status) {
    if (status != engine::AnimationStatus::reverse) {
        return;
    }
    returnStart_ = options_.animation->value();
    returnFrame_ = frame();
    returnCard_.reset();
    if (hasSize() && options_.surface && options_.surface->topCardIn) {
        returnCard_ = options_.surface->topCardIn(*this);
    }
}

// No value means the popup is fully open and the child is painted plainly; a missing animation
// counts as that. Otherwise the 0 to 1 value becomes seconds, the unit the springs and bumps work
// in.
std::optional<RenderPopupMorph::Frame> RenderPopupMorph::frame() const {
    const double v = options_.animation ? options_.animation->value() : 1;
    if (v >= 1) {
        return std::nullopt;
    }
    return Frame{options_.platter ? options_.platter->value() : true, v * PopupMorph::kOpenSeconds};
}

// The anchor is given in the parent's coordinates, so this box's offset within the parent is taken
// off. With other parent data the offset stays zero.
Rect RenderPopupMorph::localAnchor() const {
    Offset at;
    if (const auto* pd = dynamic_cast<const engine::BoxParentData*>(parentData())) {
        at = pd->offset;
    }
    return options_.anchor.translated(-at);
}

// A bare source has no surface of its own, so the drop is made larger than the glyph: 20 × 20
// becomes 44 × 32.
Rect RenderPopupMorph::dropAnchor() const {
    const Rect a = localAnchor();
    return options_.bareSource ? a.adjusted(-12, -6, 12, 6) : a;
}

// Undoes the padding of dropAnchor in proportion to the drop's current size. With a 20 × 20 anchor
// and a 44 × 32 drop, a drop shrunk to 11 × 8 holds a 5 × 5 glyph. An empty drop side skips the
// division.
Rect RenderPopupMorph::glyphIn(const Rect& s) const {
    const Rect a = localAnchor(), d = dropAnchor();
    const double w = d.width() > 0 ? s.width() * a.width() / d.width() : s.width();
    const double h = d.height() > 0 ? s.height() * a.height() / d.height() : s.height();
    return centred(s.center(), w, h);
}

// Null covers a missing source, a picture that has not arrived and an empty image alike, so
// callers need a single test.
const QImage* RenderPopupMorph::picture() const {
    if (!options_.sourceImage) {
        return nullptr;
    }
    const auto& image = options_.sourceImage->value();
    return image && !image->isNull() ? image.get() : nullptr;
}

void RenderPopupMorph::paint(engine::PaintingContext& context, Offset offset) {
    if (!child()) {
        return;
    }
    const bool reverse =
        options_.animation && options_.animation->status() == engine::AnimationStatus::reverse;
    if (!reverse) {
        paintFrame(context, offset, frame());
        return;
    }
    const double value = options_.animation->value();
    // Progress is measured from the value at which closing began, so an interrupted opening still
    // plays the whole return: started at 0.6 and now at 0.3 gives 0.5. A start value of 0 counts
    // as finished and avoids dividing by zero.
    const double p = returnStart_ > 0 ? clamp01(1 - value / returnStart_) : 1;
    if (options_.sourceImage) {
        paintReturn(context, offset, returnFrame_, p * PopupMorph::kDismissSeconds);
        return;
    }
    const double e = easeOut(p);
    const double s = lerp(1, 0.8, e);
    const Rect bounds(Offset(), size());
    const Offset a = localAnchor().center();
    // The point of the box nearest the anchor's centre stays fixed while the rest shrinks towards
    // it. With s = 0.8 and a pivot at 100, the matrix maps 100 to 80 + 20 = 100.
    const Offset pivot(std::clamp(a.x(), 0.0, size().width()),
                       std::clamp(a.y(), 0.0, size().height()));
    const engine::Matrix m(s, 0, 0, s, pivot.x() * (1 - s), pivot.y() * (1 - s));
    const int alpha = int(std::lround(255 * (1 - e)));
    if (alpha <= 0) {
        return;
    }
    // The frozen frame, not the live one, is drawn: the popup keeps the shape it had when closing
    // began and is just scaled and faded as a whole.
    std::optional<Frame> f = returnFrame_;
    auto shrunk = [this, m, f](engine::PaintingContext& c, Offset o) {
        c.pushTransform(
            true, o, m,
            [this, f](engine::PaintingContext& c2, Offset o2) { paintFrame(c2, o2, f); }, nullptr);
    };
    if (options_.glass) {
        LiquidGlassFade::push(context, offset, alpha, shrunk);
    } else {
        context.pushOpacity(offset, alpha, shrunk, nullptr);
    }
    (void)bounds;
}

void RenderPopupMorph::paintFrame(engine::PaintingContext& context, Offset offset,
                                  std::optional<Frame> frame) {
    if (!frame || size().isEmpty()) {
        clearPane();
        context.paintChild(*child(), offset);
        return;
    }
    const Rect r(Offset(), size());
    const bool hasSource = options_.sourceImage != nullptr;
    const PopupMorph::Opening o = PopupMorph::openingOf(dropAnchor(), r, frame->time, hasSource);
    const Rect b = o.body;
    const double radius = o.radius, c = clamp01(o.progress);
    if (hasSource && !picture()) {
        return;  // no half-drawn popup before the anchor's picture is there
    }
    // Scaled by width alone so the content keeps its proportions while the body changes shape;
    // what sticks out in height is cut by the clip further down.
    const double scale = r.width() > 0 ? b.width() / r.width() : 1;
    const engine::Matrix m = contentTransform(b, scale, r);
    // Without the platter the child is just moved and scaled with the body, with no surface,
    // shadow, clip or source picture.
    if (!frame->platter) {
        clearPane();
        context.pushTransform(
            true, offset, m,
            [this](engine::PaintingContext& ctx, Offset at) { ctx.paintChild(*child(), at); },
            nullptr);
        return;
    }
    const std::optional<PopupGlass>& glass = options_.glass;
    engine::Path path = outlineOf(b, radius);
    // A depth of zero or more means the source is sunk into the body and the body's outline is
    // enough; a negative one calls for the joined outline. Without a source the fixed 8 counts as
    // fully merged, which is also why the source can be dereferenced whenever merged is false.
    const double depth = o.source ? gooPairDepth(b, *o.source, radius, 28) : 8;
    const bool merged = depth >= 0;
    if (!merged) {
        path = gooPairOutline(b, *o.source, glass && glass->standard, radius, 28);
    }
    std::optional<LiquidGlassRim> rim;
    if (glass) {
        if (merged) {
            // The rim fades in with the progress and with how deep the source has sunk, reaching
            // full strength at 8. Progress 0.5 at depth 4 gives a quarter.
            rim = glass->rim.scale(c * std::min(depth / 8, 1.0));
        }
        const double f = options_.bareSource ? std::min(frame->time / 0.1, 1.0) : 1.0;
        const double grow = 0.1 * std::max(size().width(), size().height());
        LiquidGlassPane::Options po;
        // Built from the box and the anchor rather than the moving body, so it stays the same
        // through the opening as long as those do.
        po.hold = r.united(dropAnchor()).adjusted(-grow, -grow, grow, grow);
        po.rim = rim;
        // The look blends with progress, but the blur is the menu's from the first frame on.
        const LiquidGlassStyle look =
            LiquidGlassStyle::lerp(glass->regular, glass->menu, c).copyWith(glass->menu.blur);
        std::optional<Rect> source = o.source;
        // Values are captured by copy and the offset is applied inside, because the same painter
        // runs either directly or under the fade, which hands it its own offset.
        auto paintPane = [this, merged, b, source, radius, path, look, po](
                             engine::PaintingContext& ctx, Offset at) {
            LiquidGlassPane::Options placed = po;
            placed.hold = po.hold->translated(at);
            if (merged) {
                ensurePane().paint(ctx, b.translated(at), LiquidGlassCorners::circular(radius),
                                   look, placed);
                return;
            }
            const Rect bounds = path.boundingRect();
            LiquidGlassGoo goo;
            // Outline and panes are measured from the corner of the outline's bounds, and the
            // bounds alone carry the position. All of them must be shifted by the same amount or
            // the shapes drift apart.
            goo.outline = path.translated(-bounds.topLeft());
            goo.panes = {b.translated(-bounds.topLeft()), source->translated(-bounds.topLeft())};
            goo.necks = {28};
            goo.cornerRadius = std::max(radius, 0.001);
            ensurePane().paint(ctx, bounds.translated(at), goo, look, placed);
        };
        const int alpha = int(std::lround(255 * f));
        if (alpha < 255) {
            LiquidGlassFade::push(context, offset, alpha, paintPane);
        } else {
            paintPane(context, offset);
        }
    } else {
        clearPane();
    }
    // Taken after the pane has painted, so the shadows, tint and source picture land over the
    // glass.
    engine::Canvas& canvas = context.canvas();
    canvas.save();
    canvas.translate(offset.x(), offset.y());
    paintShadows(canvas, path, b, radius, c);
    // Over glass the anchor's colour just fades out and lets the glass show; without glass it
    // turns into the popup's surface colour.
    const Color fill =
        glass ? options_.sourceColor.withAlpha(float(options_.sourceColor.a() * (1 - c)))
              : lerpColor(options_.sourceColor, options_.surfaceColor, c);
    canvas.drawPath(path, engine::Paint::fill(toEngineColor(fill)));
    if (rim) {
        rim->paintLine(canvas, b, radius);
    }
    if (o.source) {
        // The source picture is gone after the first quarter of the progress. At 0.125 it is half
        // opaque with a blur of 2.
        const double f = std::min(c / 0.25, 1.0);
        paintSource(canvas, glyphIn(*o.source), 1 - f, 4 * f);
    }
    canvas.restore();
    if (c > 0) {
        // A brief extra blur peaking at 0.069 s. Gaussian blurs add by their squares, hence the
        // root: 2 from the progress and 1.9 from the kick make about 2.76.
        const double kick = 1.9 * PopupMorph::bump(frame->time, 0.069, 2.1);
        const double blur = std::sqrt(std::pow(4 * (1 - c), 2) + kick * kick);
        // Clipped to the body, not to the joined path, so the content never shows in the neck or
        // over the source.
        const engine::Path clip = outlineOf(b, radius);
        context.pushClipPath(
            true, offset, r, clip,
            [this, m, c, blur](engine::PaintingContext& ctx, Offset at) {
                paintContent(ctx, at, m, c, blur);
            },
            engine::Clip::antiAlias, nullptr);
    }
}

void RenderPopupMorph::paintReturn(engine::PaintingContext& context, Offset offset,
                                   std::optional<Frame> frame, double x) {
    const QImage* image = picture();
    if (!image) {
        return;
    }
    const Rect d = dropAnchor(), r(Offset(), size());
    const Rect a = returnCard_.value_or(r);
    if (a.width() <= 0 || a.height() <= 0) {
        clearPane();
        return;
    }
    // The start of the return. With a frozen frame the opening's geometry is worked out again for
    // that moment, so the motion continues from there; otherwise it starts from the resting card,
    // with radius 24 and a quarter-size source a quarter of the way to it.
    Rect b = a, s0;
    double r0 = 24, l0 = 1;
    if (frame) {
        const PopupMorph::Opening o = PopupMorph::openingOf(d, a, frame->time, true);
        b = o.body;
        r0 = o.radius;
        s0 = o.source.value_or(Rect());
        l0 = clamp01(o.progress);
    } else {
        s0 = centred(lerpOffset(d.center(), b.center(), 0.25), d.width() * 0.25, d.height() * 0.25);
    }
    // Zero until 0.4 s and one from 0.5 s. It squeezes out what is left of the spring's swing, so
    // dd is exactly 1 at the end: a spring value of 1.02 with k = 0.5 gives 1.01.
    const double k = easeIn(clamp01((x - 0.4) / 0.1));
    const double dd = (dropletSpring().x(x) - 1) * (1 - k) + 1;
    const double dy = b.center().y() - d.center().y();
    const double s = sign(dy);
    const double m = std::min(d.width(), d.height()) * 0.41 / std::max(b.width(), b.height());
    const double scale = lerp(1, m, dd);
    const Offset extra = beyondRound(d) * clamp01(dd);
    const Offset centre = lerpOffset(b.center(), d.center(), dd) +
                          Offset(0, std::min(std::abs(dy) * 0.21, 22.0) *
                                        PopupMorph::bump(x, 0.072, 2.4) * s * (1 - k));
    // The height runs towards the width, so the body ends as a circle plus the anchor's extra
    // length. A 200 × 300 body and a 40 × 40 anchor give m = 16.4 / 300, ending near 10.9 × 10.9
    // with a radius of 5.5.
    const Rect body = centred(centre, std::max(b.width() * scale + extra.x(), 0.0),
                              std::max(lerp(b.height(), b.width(), dd) * scale + extra.y(), 0.0));
    const double radius = std::max(lerp(r0, b.width() / 2, dd) * scale, 0.0);
    // Pushed the opposite way from the body, past the anchor's far side, and later, at 0.176 s.
    // For dy = 100 the body's push peaks at 21 and the drop's at 19; both die out with k.
    const Offset dropCentre = lerpOffset(s0.center(), d.center(), dd) -
                              Offset(0, s * std::min(std::abs(dy) * 0.25, 19.0) *
                                            PopupMorph::bump(x, 0.176, 4.9) * (1 - k));
    const Rect drop =
        centred(dropCentre, lerp(s0.width(), d.width(), dd), lerp(s0.height(), d.height(), dd));
    // Zero until 0.3 s and one from 0.45 s. The neck grows to 28 within the first 0.05 s and thins
    // back to nothing over this range, letting body and drop part.
    const double q = easeInOut(clamp01((clamp01(x / 0.5) - 0.6) / 0.3));
    const double neck = std::min(x / 0.05, 1.0) * 28 * (1 - q);
    const engine::Path path =
        gooPairOutline(body, drop, options_.glass && options_.glass->standard, radius, neck);
    // The content fades within 0.1 s, starting from the opacity it had reached when closing began.
    const double l = l0 * (1 - easeOut(clamp01(x / 0.1)));
    const double n = clamp01(1 - dd);
    const std::optional<PopupGlass>& glass = options_.glass;
    if (glass) {
        const double t0 = frame ? frame->time : 0.1;
        // For a bare source the glass must vanish by the end, and it starts no stronger than the
        // opening had made it: closing 0.05 s into the opening caps it at 0.5.
        const double opacity = options_.bareSource ? std::min(std::min(t0 / 0.1, 1.0), 1 - q) : 1.0;
        const double dl = std::max(d.width(), d.height());
        const double grow = 0.1 * std::max(size().width(), size().height());
        LiquidGlassPane::Options po;
        po.hold =
            r.united(b).united(d.adjusted(-dl, -dl, dl, dl)).adjusted(-grow, -grow, grow, grow);
        if (q > 0) {
            po.holdFrost = glass->regular.blur;
        }
        // Most of the look follows the shape back to the anchor's, while the blur waits for the
        // neck to thin.
        const LiquidGlassStyle look = LiquidGlassStyle::lerp(glass->regular, glass->menu, n)
                                          .copyWith(lerp(glass->menu.blur, glass->regular.blur, q));
        auto paintPane = [this, path, body, drop, neck, radius, look, po](
                             engine::PaintingContext& ctx, Offset at) {
            LiquidGlassPane::Options placed = po;
            placed.hold = po.hold->translated(at);
            const Rect bounds = path.boundingRect();
            LiquidGlassGoo goo;
            goo.outline = path.translated(-bounds.topLeft());
            goo.panes = {body.translated(-bounds.topLeft()), drop.translated(-bounds.topLeft())};
            goo.necks = {neck};
            goo.cornerRadius = std::max(radius, 0.001);
            ensurePane().paint(ctx, bounds.translated(at), goo, look, placed);
        };
        const int alpha = int(std::lround(255 * clamp01(opacity)));
        if (alpha >= 255) {
            paintPane(context, offset);
        } else if (alpha > 0) {
            LiquidGlassFade::push(context, offset, alpha, paintPane);
        } else {
            clearPane();
        }
    } else {
        clearPane();
    }

    engine::Canvas& canvas = context.canvas();
    canvas.save();
    canvas.translate(offset.x(), offset.y());
    // Without glass the shadow also waits for the content to fade: l = 0.5 and n = 0.8 give 0.4,
    // where glass would give 0.8.
    paintShadows(canvas, path, body, radius, (glass ? 1 : 1 - l) * n);
    const Color fill =
        glass ? options_.sourceColor.withAlpha(float(options_.sourceColor.a() * (1 - n)))
              : lerpColor(options_.surfaceColor, options_.sourceColor, dd);
    canvas.drawPath(path, engine::Paint::fill(toEngineColor(fill)));
    paintSource(canvas, glyphIn(drop), lerp(0.2, 1, ease(clamp01(x / 0.47))), 0);
    canvas.restore();
    if (l > 0 && !size().isEmpty()) {
        // The smaller ratio keeps the whole card inside the body, which matters as nothing clips
        // the content here. A 200 × 300 card in a 100 × 60 body is scaled by 0.2.
        const double fit = std::min(body.width() / a.width(), body.height() / a.height());
        const engine::Matrix mm = contentTransform(body, fit, a);
        paintContent(context, offset, mm, l, (1 - l) * 8);
    }
}

void RenderPopupMorph::paintShadows(engine::Canvas& canvas, const engine::Path& path,
                                    const Rect& rect, double radius, double strength) {
    if (strength <= 0 || options_.shadows.empty()) {
        return;
    }
    // Three sigmas plus the offset's length cover the visible part of each shadow: sigma 10 with
    // an offset of (0, 4) needs 34.
    double reach = 0;
    for (const engine::BoxShadow& s : options_.shadows) {
        reach = std::max(reach, 3 * s.blurSigma() + std::hypot(s.offset.x(), s.offset.y()));
    }
    // Never under the body, which may be translucent.
    engine::Path clip;
    clip.addRect(path.boundingRect().adjusted(-reach, -reach, reach, reach));
    clip.addPath(path);
    // With the even-odd rule the outer rect minus the path remains, a ring that leaves the body's
    // inside untouched.
    clip.setFillRule(Qt::OddEvenFill);
    canvas.save();
    canvas.clipPath(clip);
    for (const engine::BoxShadow& s : options_.shadows) {
        engine::Color color = s.color;
        color.setAlphaF(float(color.alphaF() * strength));
        engine::Paint p = engine::Paint::fill(color);
        p.maskBlurSigma = s.blurSigma();
        canvas.drawRSuperellipse(engine::RSuperellipse::fromRectAndRadius(
                                     rect.translated(s.offset),
                                     engine::Radius(std::max(radius, 0.0), std::max(radius, 0.0))),
                                 p);
    }
    canvas.restore();
}

// Opacity wraps the blur and the blur wraps the transform, so the content fades as one picture and
// the blur radius is not scaled along with it. A blur under 0.1 skips the filter layer.
void RenderPopupMorph::paintContent(engine::PaintingContext& context, Offset offset,
                                    const engine::Matrix& m, double opacity, double blur) {
    auto content = [this, m, blur](engine::PaintingContext& c, Offset at) {
        auto transformed = [this, m](engine::PaintingContext& c2, Offset at2) {
            c2.pushTransform(
                true, at2, m,
                [this](engine::PaintingContext& c3, Offset at3) { c3.paintChild(*child(), at3); },
                nullptr);
        };
        if (blur >= 0.1) {
            c.pushLayer(
                std::make_shared<engine::ImageFilterLayer>(engine::ImageFilter::blur(blur, blur)),
                transformed, at);
        } else {
            transformed(c, at);
        }
    };
    const int alpha = int(std::lround(255 * clamp01(opacity)));
    if (alpha < 255) {
        context.pushOpacity(offset, alpha, content, nullptr);
    } else {
        content(context, offset);
    }
}

void RenderPopupMorph::paintSource(engine::Canvas& canvas, const Rect& destination, double opacity,
                                   double blur) {
    const QImage* image = picture();
    const int alpha = int(std::lround(255 * clamp01(opacity)));
    if (!image || alpha <= 0) {
        return;
    }
    // Only the alpha of this colour counts: it sets the opacity at which the layer is put back.
    engine::Paint layer = engine::Paint::fill(engine::Color(0, 0, 0, alpha));
    if (blur > 0) {
        layer.imageFilter = engine::ImageFilter::blur(blur, blur);
    }
    // The layer reaches three sigmas past the picture so its blurred edge is not cut off.
    canvas.saveLayer(destination.adjusted(-3 * blur, -3 * blur, 3 * blur, 3 * blur), layer);
    canvas.drawImageRect(*image, Rect(0, 0, image->width(), image->height()), destination);
    canvas.restore();
}

}  // namespace orlith
