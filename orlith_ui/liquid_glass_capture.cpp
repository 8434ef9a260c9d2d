// The glass host: its view and render object, and the capture that its layer runs once per
// composition (gathering, placing, levels, atlas snapshot with the replay, publishing).

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/painting/image_buffers.h"
#include "engine/painting/raster.h"
#include "orlith_ui/detail/liquid_glass_capture.h"
#include "orlith_ui/detail/liquid_glass_layer.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"

namespace orlith {

namespace detail {

namespace {

// Edges that merely touch do not count: spans 0 to 10 and 10 to 20 give false. A NaN coordinate
// makes its comparison false, so it gives false too.
bool overlaps(const engine::Rect& a, const engine::Rect& b) {
    return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() &&
           a.bottom() > b.top();
}

// Edges may coincide, so a rectangle covers itself; the reuse tests and the veil test rely on
// this.
bool covers(const engine::Rect& outer, const engine::Rect& inner) {
    return outer.left() <= inner.left() && outer.top() <= inner.top() &&
           outer.right() >= inner.right() && outer.bottom() >= inner.bottom();
}

engine::Rect inflated(const engine::Rect& r, double d) {
    return r.adjusted(-d, -d, d, d);
}

// The larger of the two axis scales; NaN when either is.
double scaleOf(const engine::Matrix& m) {
    const double a = std::abs(m.m11()), b = std::abs(m.m22());
    // std::max(a, b) returns a when b is NaN, which would hide a broken vertical scale, so both
    // are tested first.
    if (std::isnan(a) || std::isnan(b)) {
        return std::nan("");
    }
    return std::max(a, b);
}

// Scaling and translation pass, and so do a mirror or a zero scale, since only the skew and
// perspective terms are looked at. A caller that divides by the scales has to test them itself.
bool keepsAxes(const engine::Matrix& m) {
    return m.m12() == 0 && m.m21() == 0 && m.m13() == 0 && m.m23() == 0;
}

}  // namespace

// The 16 numbers of the matrix as a column-major 4 × 4 transform.
void appendMatrixTo(std::vector<Drawn>& drawn, const engine::Matrix& m) {
    // These numbers go into a band's description, the list that snapshot() compares with the last
    // one to decide whether the atlas image can stay. All 16 go in, so a change in any term of the
    // matrix shows there.
    for (double v : {m.m11(), m.m12(), 0.0, m.m13(), m.m21(), m.m22(), 0.0, m.m23(), 0.0, 0.0, 1.0,
                     0.0, m.dx(), m.dy(), 0.0, m.m33()}) {
        drawn.emplace_back(v);
    }
}

namespace {

// No value means that the layer cuts nothing off, either because it is no clip layer or because
// its clip is switched off. The bounds are in the coordinates the layer itself lies in, as
// geometryOf() gives a clip no matrix of its own.
std::optional<engine::Rect> clipBoundsOf(const engine::Layer& layer) {
    if (const auto* clip = dynamic_cast<const engine::ClipLayer*>(&layer)) {
        if (clip->clipBehavior() != engine::Clip::none) {
            return clip->clipBounds();
        }
    }
    return std::nullopt;
}

// The paint opens the layer on the canvas; the value goes into the band's description, so that a
// changed opacity or filter makes the band differ.
struct Effect {
    engine::Paint paint;
    Drawn value;
};

// Yields the effects that need a layer on the canvas. Full opacity needs none, and a matrix image
// filter is left out because geometryOf() already reports it as a transform; naming it here as
// well would apply it twice.
std::optional<Effect> effectOf(const engine::Layer& layer) {
    if (const auto* o = dynamic_cast<const engine::OpacityLayer*>(&layer)) {
        if (o->alpha() < 255) {
            engine::Paint p = engine::Paint::fill(QColor(0, 0, 0, std::max(0, o->alpha())));
            return Effect{p, double(o->alpha())};
        }
        return std::nullopt;
    }
    if (const auto* c = dynamic_cast<const engine::ColorFilterLayer*>(&layer)) {
        engine::Paint p;
        p.colorFilter = c->filter();
        return Effect{p, c->filter()};
    }
    if (const auto* f = dynamic_cast<const engine::ImageFilterLayer*>(&layer)) {
        if (f->filter().kind == engine::ImageFilter::Kind::blur) {
            engine::Paint p;
            p.imageFilter = f->filter();
            return Effect{p, f->filter()};
        }
    }
    return std::nullopt;
}

// Source-over on colours that are not premultiplied, hence the division by the resulting alpha.
// White at 0.5 over black at 0.5 gives alpha 0.5 + 0.5 * 0.5 = 0.75 and channels 0.5 / 0.75, about
// 0.67. Two fully transparent colours would divide by zero, so that case returns early.
Color blendOver(Color fg, Color bg) {
    const double a = fg.a() + bg.a() * (1 - fg.a());
    if (a <= 0) {
        return colors::transparent;
    }
    auto ch = [&](float f, float b) { return float((f * fg.a() + b * bg.a() * (1 - fg.a())) / a); };
    return Color(float(a), ch(fg.r(), bg.r()), ch(fg.g(), bg.g()), ch(fg.b(), bg.b()));
}

Color fromEngine(const engine::Color& c) {
    return Color(float(c.alphaF()), float(c.redF()), float(c.greenF()), float(c.blueF()));
}

// Draws again, into one entry's slot of a band, what lies behind the entry's pane.
class Replay {
public:
    // The matrix stack starts with the container's place in the host, so top() maps to host
    // coordinates throughout and its results can be compared with the entry's capture rectangle
    // directly.
    Replay(engine::Canvas& canvas, std::vector<Drawn>& drawn, const Behind& entry)
        : canvas_(canvas), drawn_(drawn), entry_(entry) {
        matrices_.push_back(entry.containerToHost);
    }

    // Goes through the children in paint order and returns true on reaching the entry's pane. Each
    // caller then stops as well, so nothing painted after the pane gets into its capture. The root
    // is the container that the pane is drawn into.
    bool walk(const engine::ContainerLayer& layer, bool root) {
        // A container that cannot show within the capture is skipped, unless it holds the pane:
        // skipping that one would miss the stopping point, and the walk would go on to paint what
        // lies in front of the pane.
        if (!root && !entry_.hasAncestor(&layer) && !mayShow(layer)) {
            return false;
        }
        const std::optional<engine::Matrix> g = geometryOf(layer);
        // The left factor acts first: a point goes through the layer's own geometry and then
        // through that of everything around it.
        const engine::Matrix m = g ? *g * top() : top();
        matrices_.push_back(m);
        entered_.push_back({&layer, g, root, m});
        bool found = false;
        for (const engine::LayerPtr& child : layer.children()) {
            if (child.get() == entry_.layer) {
                found = true;
                break;
            }
            if (const auto* glass = dynamic_cast<const LiquidGlassLayer*>(child.get())) {
                // An earlier pane is drawn from the picture it was given in this capture. An older
                // stamp means that it has none yet, being on the same or a higher level or not
                // capturable, and its last picture would show a past frame.
                if (glass->stamp == glassFrameCounter() && glass->captured &&
                    overlaps(top().mapRect(glass->rect), entry_.capture)) {
                    draw(glass->captured);
                }
                continue;
            }
            if (const auto* picture = dynamic_cast<const engine::PictureLayer*>(child.get())) {
                // The allowance of 64 is in the picture's own units and is mapped along with the
                // bounds, so under a scale of 0.5 it is 32 in the host.
                if (picture->picture() &&
                    overlaps(top().mapRect(inflated(picture->picture()->bounds(), 64)),
                             entry_.capture)) {
                    draw(picture->picture());
                }
                continue;
            }
            if (const auto* veil = dynamic_cast<const LiquidGlassVeilLayer*>(child.get())) {
                // A colour that lies evenly over the whole capture is held back instead of
                // painted. If nothing is painted after it, it reaches the pane as a plain colour,
                // and a change of that colour alone leaves the band's description, and with it the
                // atlas image, as it was. A further even veil is blended over the one held. A veil
                // that is not even goes on to the tests below.
                if (liesEvenly(*veil)) {
                    const Color c = fromEngine(veil->color);
                    pending_ = pending_ ? blendOver(c, *pending_) : c;
                    continue;
                }
            }
            // A boundary that holds the pane must be walked like any other container, as the pane
            // has to be found inside it.
            if (const auto* offset = dynamic_cast<const engine::OffsetLayer*>(child.get());
                offset && !entry_.hasAncestor(offset)) {
                drawBoundary(*offset);
                continue;
            }
            if (const auto* container = dynamic_cast<const engine::ContainerLayer*>(child.get())) {
                if (walk(*container, false)) {
                    found = true;
                    break;
                }
            }
        }
        leave();
        matrices_.pop_back();
        return found;
    }

    // To be read after the walk: the veil that nothing was painted over, which the pane then has
    // to lay over its sampled image itself.
    std::optional<Color> pending() const { return pending_; }

private:
    // One container on the way from the root to the current place, with what is needed to apply it
    // to the canvas later, or to judge whether it would alter an even veil.
    struct Entered {
        const engine::ContainerLayer* layer;
        std::optional<engine::Matrix> geometry;
        bool root;
        engine::Matrix matrix;
    };

    const engine::Matrix& top() const { return matrices_.back(); }

    // Asked before the layer's own matrix is pushed, so top() is still the parent's, which is the
    // space that clip bounds are given in. An opacity of zero or less hides the whole subtree.
    bool mayShow(const engine::Layer& layer) const {
        if (const auto* o = dynamic_cast<const engine::OpacityLayer*>(&layer)) {
            if (o->alpha() <= 0) {
                return false;
            }
        }
        if (const auto bounds = clipBoundsOf(layer)) {
            return overlaps(top().mapRect(*bounds), entry_.capture);
        }
        return true;
    }

    // A repaint boundary is described by its identity and place, and drawn from the image it
    // is kept as (it holds no glass then), which costs far less than its text and shapes again
    // at the atlas's scale, with its version, or else by walking it, with what the walk finds
    // within the capture: a change elsewhere in it (an animation further up the page) leaves
    // the pane's capture as it was.
    void drawBoundary(const engine::OffsetLayer& layer) {
        const std::optional<engine::Matrix> g = geometryOf(layer);
        const engine::Matrix m = g ? *g * top() : top();
        // Tested before anything is recorded, so a boundary that stays clear of the capture leaves
        // no trace in the description and may change freely.
        if (!overlaps(m.mapRect(inflated(layer.contentBounds(), 64)), entry_.capture)) {
            return;
        }
        const std::optional<engine::OffsetLayer::CachedImage> cached = layer.cachedImage();
        // The address stands for the boundary's identity and is only compared, not followed.
        record(std::int64_t(reinterpret_cast<std::intptr_t>(&layer)));
        appendMatrix(m);
        if (cached) {
            // The version stands in for the contents of the cached image: when the boundary
            // changes, the description differs although the address is the same.
            record(std::int64_t(layer.version()));
            ++quiet_;
            matrices_.push_back(m);
            entered_.push_back({&layer, g, false, m});
            paint([&] {
                canvas_.drawImageRect(cached->image, engine::Rect(cached->image.rect()),
                                      cached->rect);
            });
            leave();
            matrices_.pop_back();
            --quiet_;
        } else {
            // walk() works out the geometry again from top(), so the matrix must not be pushed
            // here first. The pane is not inside this layer, hence its result is of no use.
            walk(layer, false);
        }
    }

    template <class T>
    void record(T&& value) {
        if (quiet_ == 0) {
            drawn_.emplace_back(std::forward<T>(value));
        }
    }
    void appendMatrix(const engine::Matrix& m) {
        if (quiet_ == 0) {
            detail::appendMatrixTo(drawn_, m);
        }
    }

    void draw(const engine::PicturePtr& picture) {
        paint([&] { canvas_.drawPicture(picture); });
        record(picture);
    }

    // Every drawing goes through here, because the canvas is kept behind the walk: containers are
    // entered on paper only, and their saves, transforms and clips are issued once something
    // inside them is really drawn. A container in which nothing shows costs no canvas call and
    // adds no clip or effect to the description.
    template <class F>
    void paint(F&& drawIt) {
        // The held veil lies below what is about to be drawn, so it has to go down now. It comes
        // before the containers entered since are applied, as their clips and effects have no part
        // in it.
        if (pending_) {
            canvas_.drawColor(toEngineColor(*pending_));
            record(toEngineColor(*pending_));
            pending_.reset();
        }
        // Outermost first, so that the applied containers are at all times the first part of the
        // entered ones; leave() relies on that.
        while (applied_.size() < entered_.size()) {
            applied_.push_back(apply(entered_[applied_.size()]));
        }
        canvas_.save();
        // Moves the drawing by less than a texel so that its origin falls on a whole texel.
        // Content that slides by fractions then does not shimmer in the atlas.
        const engine::Offset shift = wholeTexelShift();
        canvas_.translate(shift.x(), shift.y());
        drawIt();
        canvas_.restore();
    }

    // Issues one container's state and returns how many saves it took, from 0 to 3, which leave()
    // must undo exactly. The order is geometry, effect, clip, so the offset also carries the
    // effect and the clip acts inside the effect's layer.
    int apply(const Entered& e) {
        int saves = 0;
        if (e.geometry) {
            canvas_.save();
            canvas_.transform(*e.geometry);
            appendMatrix(*e.geometry);
            ++saves;
        }
        // The root's effect is left out: the pane is drawn inside that container, whose own effect
        // is laid over the result afterwards and would otherwise count twice. Its geometry and
        // clip still apply.
        if (!e.root) {
            if (auto effect = effectOf(*e.layer)) {
                canvas_.saveLayer(std::nullopt, effect->paint);
                record(std::string(e.layer->name()));
                record(effect->value);
                ++saves;
            }
        }
        if (clip(*e.layer)) {
            ++saves;
        }
        return saves;
    }

    bool clip(const engine::ContainerLayer& layer) {
        const auto* c = dynamic_cast<const engine::ClipLayer*>(&layer);
        if (!c || c->clipBehavior() == engine::Clip::none) {
            return false;
        }
        const bool aa = c->clipBehavior() != engine::Clip::hardEdge;
        // This save is the one that apply() counts when the function returns true; the early
        // return above must stay ahead of it, or the count and the canvas would disagree.
        canvas_.save();
        if (const auto* r = dynamic_cast<const engine::ClipRectLayer*>(c)) {
            canvas_.clipRect(r->rect(), aa);
            record(r->rect());
        } else if (const auto* rr = dynamic_cast<const engine::ClipRRectLayer*>(c)) {
            canvas_.clipRRect(rr->rrect(), aa);
            record(rr->rrect());
        } else if (const auto* se = dynamic_cast<const engine::ClipRSuperellipseLayer*>(c)) {
            canvas_.clipPath(se->shape().toPath(), aa);
            record(se->shape());
        } else {
            canvas_.clipPath(c->clipPath(), aa);
            record(c->clipPath());
        }
        return true;
    }

    // Undoes the canvas state only if the container was ever applied, which shows in the applied
    // list being longer than the entered one after the pop.
    void leave() {
        entered_.pop_back();
        if (applied_.size() > entered_.size()) {
            const int n = applied_.back();
            applied_.pop_back();
            for (int i = 0; i < n; ++i) {
                canvas_.restore();
            }
            // The restores belong to the description too. Without them, a picture drawn inside a
            // clip and the same picture drawn just after it would leave the same list.
            record(double(n));
        }
    }

    engine::Offset wholeTexelShift() const {
        return detail::wholeTexelShift(top(), entry_.texelScale);
    }

    // An even veil must be axis-aligned and cover the whole capture, and nothing around it may
    // change that: no effect on a container below the root, and no clip whose bounds stop short of
    // the capture. The root's effect is passed over, as in apply().
    bool liesEvenly(const LiquidGlassVeilLayer& veil) const {
        const engine::Matrix& m = top();
        if (!keepsAxes(m) || !covers(m.mapRect(veil.rect), entry_.capture)) {
            return false;
        }
        for (const Entered& e : entered_) {
            if (!e.root && effectOf(*e.layer)) {
                return false;
            }
            if (const auto bounds = clipBoundsOf(*e.layer)) {
                if (!covers(e.matrix.mapRect(*bounds), entry_.capture)) {
                    return false;
                }
            }
        }
        return true;
    }

    engine::Canvas& canvas_;
    std::vector<Drawn>& drawn_;
    const Behind& entry_;
    std::vector<engine::Matrix> matrices_;
    std::vector<Entered> entered_;
    // The number of saves for each container already applied to the canvas; it is never longer
    // than the entered list while something is drawn.
    std::vector<int> applied_;
    std::optional<Color> pending_;
    int quiet_ = 0;  // inside a boundary already described
};

// Collects the panes below a container in paint order, depth first. On the way down it carries the
// matrix to the host, the chain of containers, and the nearest container that draws off screen,
// since a pane inside one can only read what was drawn into that container.
void gatherInto(const engine::ContainerLayer& container, const engine::Matrix& toHost,
                engine::ContainerLayer* offscreen, const engine::Matrix& offscreenToHost,
                LiquidGlassQuality quality, std::vector<const engine::ContainerLayer*>& path,
                std::vector<Behind>& out, PaneFree* paneFree) {
    const std::size_t before = out.size();
    path.push_back(&container);
    for (const engine::LayerPtr& child : container.children()) {
        if (auto* glass = dynamic_cast<LiquidGlassLayer*>(child.get())) {
            LiquidGlassStyle style = glass->style;
            // Standard quality takes a single blurred image per pane. Where there is haze, its
            // blur takes the place of the plain one: blur 4 with hazeBlur 12 becomes one blur of
            // 12. The change is made on a copy, so the layer keeps its full style for a later
            // change of quality.
            if (quality == LiquidGlassQuality::standard && (style.haze != 0 || style.bulge != 0)) {
                if (style.haze > 0) {
                    style.blur = style.hazeBlur;
                }
                style.haze = 0;
                style.hazeBlur = 0;
                style.bulge = 0;
            }
            const double s = scaleOf(toHost);
            // place() multiplies the blur by the scale again, so dividing here keeps the frost the
            // same on the host: blur 10 under a scale of 2 becomes 5, and 5 * 2 is 10. The test
            // also turns away a scale of zero and, as the comparison is then false, NaN.
            if (glass->steadyFrost && s > 0) {
                style.blur /= s;
                style.hazeBlur /= s;
            }
            Behind b;
            b.layer = glass;
            b.hostStyle = style;
            b.toHost = toHost;
            b.container = offscreen;
            b.containerToHost = offscreenToHost;
            // A copy, because the path is changed as the walk goes on.
            b.ancestors = path;
            out.push_back(std::move(b));
        } else if (auto* inner = dynamic_cast<engine::ContainerLayer*>(child.get())) {
            const std::optional<engine::Matrix> g = geometryOf(*inner);
            const engine::Matrix m = g ? *g * toHost : toHost;
            if (drawsOffscreen(*inner)) {
                // The container is handed on with the matrix outside it, not with m:
                // Replay::walk() starts at that container and applies its geometry itself, so m
                // would count it twice.
                gatherInto(*inner, m, inner, toHost, quality, path, out, paneFree);
            } else {
                gatherInto(*inner, m, offscreen, offscreenToHost, quality, path, out, paneFree);
            }
        } else if (paneFree) {
            (*paneFree)[child.get()] = child->version();
        }
    }
    path.pop_back();
    // No pane was added below this container, so the later check may skip the whole subtree as
    // long as its version stays the same.
    if (paneFree && out.size() == before) {
        (*paneFree)[&container] = container.version();
    }
}

}  // namespace

engine::Offset wholeTexelShift(const engine::Matrix& m, double k) {
    if (!keepsAxes(m)) {
        return {0, 0};
    }
    const double dx = m.m11() != 0 ? (std::round(m.dx() * k) - m.dx() * k) / (m.m11() * k) : 0;
    const double dy = m.m22() != 0 ? (std::round(m.dy() * k) - m.dy() * k) / (m.m22() * k) : 0;
    return {dx, dy};
}

bool Behind::hasAncestor(const engine::ContainerLayer* l) const {
    return std::find(ancestors.begin(), ancestors.end(), l) != ancestors.end();
}

// Tells how a layer moves its children, for gathering, replaying and the check for changes alike,
// so that all three agree on where a pane is. No value means no movement; a null offset counts as
// that and spares a save and a transform.
std::optional<engine::Matrix> geometryOf(const engine::Layer& layer) {
    auto translation = [](engine::Offset o) -> std::optional<engine::Matrix> {
        if (o.isNull()) {
            return std::nullopt;
        }
        return engine::Matrix::fromTranslate(o.x(), o.y());
    };
    if (const auto* t = dynamic_cast<const engine::TransformLayer*>(&layer)) {
        return t->transform();
    }
    if (const auto* o = dynamic_cast<const engine::OffsetLayer*>(&layer)) {
        return translation(o->offset());
    }
    if (const auto* o = dynamic_cast<const engine::OpacityLayer*>(&layer)) {
        return translation(o->offset());
    }
    if (const auto* f = dynamic_cast<const engine::ImageFilterLayer*>(&layer)) {
        // A matrix filter moves the children as a transform does; a blur is an effect.
        std::optional<engine::Matrix> m = translation(f->offset());
        if (f->filter().kind == engine::ImageFilter::Kind::matrix) {
            // The filter's transform acts first and the layer's offset after it.
            return f->filter().transform * m.value_or(engine::Matrix());
        }
        return m;
    }
    return std::nullopt;
}

// Decides which container a pane can see into. The fade layer is tested first, so it never counts
// as off screen, whatever general kind of layer it also is.
bool drawsOffscreen(const engine::Layer& layer) {
    if (dynamic_cast<const LiquidGlassFadeLayer*>(&layer)) {
        return false;
    }
    if (const auto* c = dynamic_cast<const engine::ClipLayer*>(&layer)) {
        return c->clipBehavior() == engine::Clip::antiAliasWithSaveLayer;
    }
    if (const auto* o = dynamic_cast<const engine::OpacityLayer*>(&layer)) {
        return o->alpha() < 255;
    }
    return dynamic_cast<const engine::BackdropFilterLayer*>(&layer) ||
           dynamic_cast<const engine::ColorFilterLayer*>(&layer) ||
           dynamic_cast<const engine::ImageFilterLayer*>(&layer);
}

std::vector<Behind> gather(LiquidGlassHostLayer& host, PaneFree* paneFree) {
    std::vector<Behind> out;
    std::vector<const engine::ContainerLayer*> path;
    // The host stands as the outermost container, with an identity matrix. Comparing an entry's
    // container with the host is how later steps tell a pane that draws straight onto the page
    // from one inside an off-screen container.
    gatherInto(host, engine::Matrix(), &host, engine::Matrix(), host.quality, path, out, paneFree);
    return out;
}

// Works out one pass of a pane: the area to capture, how many device pixels make a texel, and the
// blur left to do. A failure also drops the plan of the pass concerned and its companion, so the
// next success starts from a new one.
Placed place(Behind& e, const LiquidGlassHostLayer& host) {
    LiquidGlassLayer& layer = *e.layer;
    auto fail = [&layer](Placed how) {
        layer.plainSampling.reset();
        layer.hazeSampling.reset();
        return how;
    };
    const engine::Matrix& m = e.toHost;
    // The sampling divides by the axis scales and cannot follow a rotation, skew, mirror or
    // perspective; such a pane keeps its frost rather than sampling with infinities.
    if (!keepsAxes(m) || m.m33() != 1 || !std::isfinite(m.m11()) || !std::isfinite(m.m22()) ||
        !(m.m11() > 0) || !(m.m22() > 0) || !std::isfinite(m.dx()) || !std::isfinite(m.dy())) {
        return fail(Placed::uncapturable);
    }
    const LiquidGlassStyle& style = e.hostStyle;
    double sigma = e.isHazePass ? style.hazeBlur : style.blur;
    const double s = scaleOf(m);
    const engine::Rect d = e.device();
    const engine::Rect& h = host.hostRect;
    const double r = host.devicePixelRatio;
    // A pane that is empty or lies outside the host has nothing to show. The negated comparisons
    // also catch NaN edges.
    if (!(d.left() < d.right()) || !(d.top() < d.bottom()) || !overlaps(d, h)) {
        return fail(Placed::hidden);
    }
    engine::Rect reachable = d;
    if (layer.hold) {
        // A held pane captures the area it may move in as well, so that its plan can stay the same
        // while it moves.
        reachable = reachable.united(m.mapRect(*layer.hold));
    }
    const double extra = std::max(0.0, -style.refraction) + style.bulge;
    const double spread = style.bulgeBlur + sigma;
    // The reach decides which earlier panes this one must wait for, while the margin below sets
    // what is captured. With a scale of 1, a blur of 10 and no bulge or refraction, the reach
    // grows by 25 and the capture by 32. Of the refraction only a negative value widens them.
    e.reach = inflated(reachable, (2.5 * spread + extra) * s);
    const double margin = (3 * spread + extra + 2) * s;
    // The first rectangle is what the pane needs where it is now, the second what it may need
    // anywhere in its hold. A kept plan has to cover only the first; a new one is made for the
    // second.
    const engine::Rect dm = inflated(d, margin).intersected(h);
    const engine::Rect c = inflated(reachable, margin).intersected(h);
    const double side = std::max(c.width(), c.height());
    if (!e.isHazePass && layer.hold && layer.program && layer.holdFrost) {
        sigma = std::min(sigma, *layer.holdFrost);
    }
    // f is the number of device pixels to a texel. It grows with the blur, as a soft image needs
    // little detail, from 1 to 8. With ratio 2, scale 1 and blur 20 the blur is 40 pixels; half of
    // that is 20, so f is 8 and k is 0.25.
    double f = std::clamp(std::floor(sigma * s * r / 2), 1.0, 8.0);
    // A very large capture is made coarser still, beyond 8 if need be, to hold its longer side
    // near 2048 texels: 20000 pixels give f = 10.
    f = std::max(f, std::ceil(side * r / 2048));
    const double k = r / f;
    const double o = sigma * s * k;
    // Drawing at a reduced scale is counted as a blur of half a texel, and blurs add by their
    // squares. Only the rest is left to do: 5 texels wanted leave sqrt(25 - 0.25), about 4.97.
    // Where the wanted blur is no more than that half texel, nothing is left and the entry counts
    // as unblurred.
    const double t = f >= 2 ? 0.5 : 0;
    double u = o > t ? std::sqrt(o * o - t * t) : 0;
    std::optional<SamplingPlan>& held = e.isHazePass ? layer.hazeSampling : layer.plainSampling;
    SamplingPlan plan;
    // A held plan stays as long as the scale is equal, the blur is between 90 and 100 percent of
    // the planned one and the area still covers what is needed. With a planned blur of 5, a blur
    // of 4.6 keeps it, while 4.4 or 5.1 makes a new one. A kept plan leaves the capture rectangle
    // unchanged, and so lets the atlas image be reused while the pane moves.
    if (layer.hold && held && held->texelScale == k && 0.9 * held->texelBlur <= u &&
        u <= held->texelBlur && covers(held->captureRect, dm)) {
        plan = *held;
    } else {
        // The area is widened to whole texels so that texel edges fall on one fixed grid of the
        // host. With k = 0.25, a span from 10.3 to 101 becomes texels 2 to 26, which is 8 to 104
        // in the host.
        const double l = std::floor(c.left() * k), tp = std::floor(c.top() * k);
        const double rt = std::ceil(c.right() * k), b = std::ceil(c.bottom() * k);
        plan.captureRect =
            engine::Rect(engine::Offset(l / k, tp / k), engine::Offset(rt / k, b / k));
        plan.texels = QSize(int(rt - l), int(b - tp));
        plan.texelBlur = u;
        // The full blur of the image, with the part that the scaling counts for; texelBlur is only
        // what gaussianBlur still has to add.
        plan.texelSigma = std::max(o, t);
        plan.texelScale = k;
    }
    if (layer.hold) {
        held = plan;
    } else {
        held.reset();
    }
    e.texelScale = plan.texelScale;
    e.texelSigma = plan.texelSigma;
    e.texelBlur = plan.texelBlur;
    e.texels = plan.texels;
    e.capture = plan.captureRect;
    return Placed::placed;
}

// Gives the numbers that turn an atlas position into one relative to the pane's corner: origin,
// units per texel, and the limits for reading. With scale 1, no offset, pane left 20, capture left
// 8, k = 0.25 and slot x = 32, the pane's edge is at texel 3 + 32 = 35; the origin is -35 / 0.25 =
// -140 and the step 4, so texel 35 gives 0. place() has made sure that the scales are above zero.
std::array<double, 8> sampling(const Behind& e) {
    const engine::Matrix& m = e.toHost;
    const engine::Rect& p = e.layer->rect;
    const engine::Rect& c = e.capture;
    const QRect& a = e.slot;
    const double k = e.texelScale;
    const double ox = -((m.m11() * p.left() + m.dx() - c.left()) * k + a.x()) / (m.m11() * k);
    const double oy = -((m.m22() * p.top() + m.dy() - c.top()) * k + a.y()) / (m.m22() * k);
    // The last four are the centres of the slot's outermost texels. Reading no further out keeps
    // an interpolated sample from mixing in the neighbouring slot.
    return {ox,          oy,          1 / (m.m11() * k),       1 / (m.m22() * k),
            a.x() + 0.5, a.y() + 0.5, a.x() + a.width() - 0.5, a.y() + a.height() - 0.5};
}

// Panes can outlive the host, so those still alive are told to drop what it captured for them. The
// weak pointers let the others be passed over.
LiquidGlassHostLayer::~LiquidGlassHostLayer() {
    for (const auto& weak : knownPanes_) {
        if (auto pane = weak.lock()) {
            pane->dropCaptured();
        }
    }
}

namespace {

// Starts at the parent, so a host does not count as being under itself.
bool underAHost(const engine::Layer& layer) {
    for (const engine::ContainerLayer* p = layer.parent(); p; p = p->parent()) {
        if (p->capturesForChildren()) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool LiquidGlassHostLayer::hasHostAbove() const {
    return underAHost(*this);
}

bool LiquidGlassLayer::readsBackdrop() const {
    return underAHost(*this);
}

void LiquidGlassHostLayer::raster(engine::RasterContext& ctx) {
    // Only the outermost host captures. gather() goes through a nested host like any other
    // container and takes its panes along.
    if (!hasHostAbove()) {
        // The panes are rastered for the pixels they will land on.
        const QPainter& painter = ctx.painter();
        if (keepsCapture(painter,
                         Inputs{hostRect, devicePixelRatio, quality, painter.transform()})) {
            ++glassCounters().keptCaptures;
        } else {
            capture(painter.transform());
        }
    }
    // The children come last, since the panes among them draw with what the capture has just given
    // them.
    rasterChildren(ctx);
}

// A damage raster draws only within its clip, and whatever changed lies within it. Where no
// capture's area (nor any pane) meets the clip, capturing again would give the same atlases for
// unchanged panes, and even a change would show nowhere this frame; a later raster that reaches
// a pane captures again. Panes that moved, changed or came and went must be placed anew.
bool LiquidGlassHostLayer::keepsCapture(const QPainter& painter, const Inputs& inputs) const {
    // The counter is shared by all hosts: a capture elsewhere moves it on and makes this one out
    // of date. Without a clip the raster covers everything, so a new capture is due.
    if (capturedAt_ != glassFrameCounter() || !painter.hasClipping() || !(inputs == captured_)) {
        return false;
    }
    const engine::Rect clip = painter.clipBoundingRect();
    for (const engine::Rect& r : reads_) {
        if (overlaps(r, clip)) {
            return false;
        }
    }
    std::size_t next = 0;
    // The count of panes met must match too, or the removal of the last ones would go unnoticed.
    if (!sameSince(*this, next) || next != seen_.size()) {
        return false;
    }
    // Every pane was met in the tree as it is now: up from each, the containers on the way.
    std::vector<const engine::ContainerLayer*> checked;
    for (const Seen& s : seen_) {
        if (s.layer->version() != s.version || s.layer->parent() != s.parent) {
            return false;
        }
        for (const engine::ContainerLayer* a = s.parent; a != this; a = a->parent()) {
            // Everything above a container already checked was checked with it, so shared
            // ancestors are gone through once.
            if (std::find(checked.begin(), checked.end(), a) != checked.end()) {
                break;
            }
            const auto h = holders_.find(a);
            // Running out of parents before reaching the host means that the pane no longer
            // belongs to this tree.
            if (!a || h == holders_.end() || a->parent() != h->second.parent) {
                return false;
            }
            // A container's place and kind change with its version, but for an offset layer's
            // offset.
            const Holder& was = h->second;
            if (a->version() != was.version
                    ? geometryOf(*a) != was.geometry || drawsOffscreen(*a) != was.offscreen
                    : was.offsetLayer && was.offsetLayer->offset() != was.offset) {
                return false;
            }
            checked.push_back(a);
        }
    }
    return true;
}

// Compares the tree with the last capture in paint order, without going into subtrees that have
// not changed. The index counts the panes met so far, so an added, removed or reordered pane puts
// it out of step.
bool LiquidGlassHostLayer::sameSince(const engine::ContainerLayer& container,
                                     std::size_t& next) const {
    for (const engine::LayerPtr& child : container.children()) {
        const engine::Layer* l = child.get();
        if (l->version() <= since_) {
            // The map is keyed by bare addresses, so a hit only counts when the version agrees as
            // well.
            if (const auto f = paneFree_.find(l);
                f != paneFree_.end() && f->second == l->version()) {
                continue;
            }
            if (const auto h = holders_.find(l);
                h != holders_.end() && h->second.version == l->version()) {
                // An unchanged container stands for a run of panes and moves the index over all of
                // them. If its run was 2 to 5, the index must be 2 here and becomes 5; an index of
                // 1 means that a pane before it has gone.
                if (h->second.first != next) {
                    return false;
                }
                next = h->second.last;
                continue;
            }
        }
        if (const auto* glass = dynamic_cast<const LiquidGlassLayer*>(l)) {
            if (next == seen_.size() || seen_[next].layer != glass) {
                return false;
            }
            ++next;
            continue;
        }
        const auto* inner = dynamic_cast<const engine::ContainerLayer*>(l);
        if (!inner) {
            continue;
        }
        // Unchanged but not seen by the last capture (moved here from elsewhere), a container
        // may hold panes.
        if (inner->version() <= since_ || !sameSince(*inner, next)) {
            return false;
        }
    }
    return true;
}

// Gathers and places all panes, sorts them into levels, then makes one atlas per level from the
// bottom up. What it notes about panes, containers and areas on the way is what keepsCapture()
// compares with later.
void LiquidGlassHostLayer::capture(const engine::Matrix& hostToDevice) {
    hostToDevice_ = hostToDevice;
    // The new counter is stored only at the very end, so a capture that was left part way is not
    // mistaken for a complete one.
    capturedAt_ = -1;
    // Moving the counter on first makes every existing stamp old, so a replay cannot pick up a
    // pane's picture from an earlier capture.
    const std::int64_t counter = ++glassFrameCounter();
    ++glassCounters().captures;
    paneFree_.clear();
    std::vector<Behind> gathered = gather(*this, &paneFree_);
    seen_.clear();
    holders_.clear();
    reads_.clear();
    for (const Behind& b : gathered) {
        const std::size_t i = seen_.size();
        seen_.push_back({b.layer, b.layer->version(), b.layer->parent()});
        for (const engine::ContainerLayer* a : b.ancestors) {
            // Each container gets the run of panes below it, as first and one past last. Panes are
            // gathered depth first, so a run has no gaps: if the second and third pane share a
            // container, its run is 1 to 3.
            auto [h, fresh] = holders_.try_emplace(a);
            if (fresh) {
                const auto* o = dynamic_cast<const engine::OffsetLayer*>(a);
                h->second = {a->version(),
                             a->parent(),
                             geometryOf(*a),
                             drawsOffscreen(*a),
                             o,
                             o ? o->offset() : engine::Offset(),
                             i,
                             i};
            }
            h->second.last = i + 1;
        }
        // A pane's own pixels, even where its capture is cut at the host's edge.
        reads_.push_back(inflated(b.toHost.mapRect(b.layer->paintBounds()), 1));
    }

    std::unordered_set<const LiquidGlassLayer*> found;
    for (const Behind& b : gathered) {
        found.insert(b.layer);
    }
    for (const auto& weak : knownPanes_) {
        // A pane that has left this host still holds a picture of its old surroundings and has to
        // let go of it.
        if (auto pane = weak.lock(); pane && !found.count(pane.get())) {
            pane->dropCaptured();
        }
    }
    knownPanes_.clear();
    for (const Behind& b : gathered) {
        knownPanes_.push_back(
            std::static_pointer_cast<LiquidGlassLayer>(b.layer->shared_from_this()));
    }

    // Kept entries live in stable storage: levels and the haze link point into it.
    std::vector<std::unique_ptr<Behind>> kept;
    std::vector<std::unique_ptr<Behind>> hazes;
    for (Behind& b : gathered) {
        const Placed placed = place(b, *this);
        if (placed == Placed::hidden) {
            // A hidden pane is stamped as dealt with and given nothing to draw, whereas an
            // uncapturable one is passed over with its stamp left old.
            b.layer->stamp = counter;
            b.layer->dropCaptured();
            continue;
        }
        if (placed == Placed::uncapturable) {
            continue;
        }
        auto entry = std::make_unique<Behind>(std::move(b));
        if (entry->hostStyle.haze > 0) {
            // The haze is a second capture of the same pane with a blur of its own, so it is a
            // copy of the entry that place() treats by its flag. If it cannot be placed, the pane
            // goes on without haze.
            auto haze = std::make_unique<Behind>(*entry);
            haze->isHazePass = true;
            if (place(*haze, *this) == Placed::placed) {
                entry->hazePass = haze.get();
                hazes.push_back(std::move(haze));
            }
        }
        reads_.push_back(entry->capture);
        if (entry->hazePass) {
            reads_.push_back(entry->hazePass->capture);
        }
        kept.push_back(std::move(entry));
    }

    int levels = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Behind& e = *kept[i];
        // A pane goes one level above the highest earlier pane that it reads. If B lies over A and
        // C over B, they get levels 0, 1 and 2, while a pane clear of all three stays on 0 and
        // shares A's atlas.
        for (std::size_t j = 0; j < i; ++j) {
            const Behind& b = *kept[j];
            // Inside an off-screen container only the panes of that same container lie behind this
            // one.
            if (e.container != this && !b.hasAncestor(e.container)) {
                continue;
            }
            // Panes of one group do not show each other, so they can share a level even where they
            // overlap.
            if (e.layer->group && e.layer->group == b.layer->group) {
                continue;
            }
            if (overlaps(b.device(), e.reach)) {
                e.level = std::max(e.level, b.level + 1);
            }
        }
        levels = std::max(levels, e.level + 1);
    }
    levels_ = levels;

    for (int level = 0; level < levels; ++level) {
        std::vector<Behind*> entries;
        for (const auto& e : kept) {
            if (e->level == level) {
                entries.push_back(e.get());
                if (e->hazePass) {
                    entries.push_back(e->hazePass);
                }
            }
        }
        // A level must be published before the next is captured, because the replay for a higher
        // pane draws the pictures that the lower ones get here.
        const SnapshotResult shot = snapshot(level, entries);
        for (const auto& e : kept) {
            // A pane that found no room in the atlas is not published, and neither is one whose
            // haze pass found none.
            if (e->level == level && !e->rejected && !(e->hazePass && e->hazePass->rejected)) {
                publish(*e, shot.image);
            }
        }
    }
    while (int(atlases.size()) > levels) {
        atlases.pop_back();
    }
    captured_ = Inputs{hostRect, devicePixelRatio, quality, hostToDevice};
    since_ = version();
    capturedAt_ = counter;
}

// Packs what the pane needs for drawing into one array of numbers whose order is fixed: plain
// sampling from 0, pixel size and blur at 8 and 9, haze sampling from 10, its strength at 18, and
// the veil from 19.
void LiquidGlassHostLayer::publish(Behind& e, const QImage& atlas) {
    HostNumbers h{};
    const auto plain = sampling(e);
    std::copy(plain.begin(), plain.end(), h.begin());
    // One device pixel in the pane's own units: with a ratio of 2 and a scale of 1.5 it is a
    // third.
    h[8] = 1 / (devicePixelRatio * scaleOf(e.toHost));
    h[9] = e.texelSigma;
    if (e.hazePass) {
        const auto haze = sampling(*e.hazePass);
        std::copy(haze.begin(), haze.end(), h.begin() + 10);
        h[18] = e.hostStyle.haze;
    } else {
        // Without a haze pass the steps are 1 and not 0, and the strength is set to 0 even if the
        // style asks for haze.
        const std::array<double, 8> none{0, 0, 1, 1, 0, 0, 0, 0};
        std::copy(none.begin(), none.end(), h.begin() + 10);
        h[18] = 0;
    }
    h[19] = e.veil.redF();
    h[20] = e.veil.greenF();
    h[21] = e.veil.blueF();
    h[22] = e.veil.alphaF();
    // Inside an off-screen container the pane's picture replaces what lies below it there.
    const engine::BlendMode mode = e.container == this
                                       ? engine::BlendMode::CompositionMode_SourceOver
                                       : engine::BlendMode::CompositionMode_Source;
    e.layer->captureFrom(glassFrameCounter(), atlas, h, mode, e.hostStyle,
                         e.toHost * hostToDevice_);
}

// Lays the entries of one level out in bands, records what lies behind each, and makes a new image
// only if the descriptions differ from those of the last one.
SnapshotResult LiquidGlassHostLayer::snapshot(int level, const std::vector<Behind*>& entries) {
    // Bands: entries of one non-zero blur share one; an unblurred entry has its own.
    std::vector<std::vector<Behind*>> groups;
    for (Behind* e : entries) {
        e->rejected = false;
        auto same = e->texelBlur == 0
                        ? groups.end()
                        : std::find_if(groups.begin(), groups.end(), [e](const auto& g) {
                              return g.front()->texelBlur == e->texelBlur;
                          });
        if (same == groups.end()) {
            groups.push_back({e});
        } else {
            same->push_back(e);
        }
    }

    // A blur reads past a slot's edges: blurred as one image, neighbouring slots would read one
    // another. So each slot has a block of its own, in whole 32s, recorded and blurred alone, as
    // if it were its band's only slot; what a pane shows then never depends on which others
    // share its band. A band's blocks go side by side in rows as wide as the widest block.
    auto blockOf = [](const Behind* e) {
        // Rounds up to whole 32s: 100 by 40 texels take a block of 128 by 64. The slot sits at the
        // block's top left.
        return QSize((e->texels.width() + 31) / 32 * 32, (e->texels.height() + 31) / 32 * 32);
    };
    int across = 0;
    for (const Behind* e : entries) {
        across = std::max(across, blockOf(e).width());
    }
    struct Block {
        engine::PicturePtr picture;
        QRect rect;  // texels, within the atlas
    };
    std::vector<AtlasBand> bands;
    std::vector<std::vector<Block>> blocks;
    int top = 0, width = 0;
    for (const auto& group : groups) {
        // The band's rows so far, and the one being filled from its left.
        int height = 0, rowHeight = 0, x = 0, widest = 0;
        std::vector<Behind*> fitted;
        for (Behind* e : group) {
            const QSize block = blockOf(e);
            // With a widest block of 128, blocks of 128, 64 and 64 give two rows: the second
            // wraps, and the third fits beside it as 64 + 64 is not more than 128. The first block
            // of a band cannot wrap, being no wider than the widest.
            const bool wraps = x + block.width() > across;
            const int y = wraps ? height + rowHeight : height;
            if (top + y + block.height() > kAtlasMaxHeight) {
                // Rejected before the row state is touched, so a lower block later in the band may
                // still fit.
                e->rejected = true;
                continue;
            }
            if (wraps) {
                height = y;
                rowHeight = 0;
                x = 0;
            }
            e->slot = QRect(QPoint(x, top + y), e->texels);
            x += block.width();
            rowHeight = std::max(rowHeight, block.height());
            widest = std::max(widest, x);
            fitted.push_back(e);
        }
        if (fitted.empty()) {
            continue;
        }
        // Until here the height was the top of the row being filled, so the last row is still to
        // be added.
        height += rowHeight;
        AtlasBand band;
        band.rect = QRect(0, top, widest, height);
        band.sigma = fitted.front()->texelBlur;
        band.drawn.emplace_back(band.sigma);
        band.drawn.emplace_back(engine::Size(widest, height));
        std::vector<Block> own;
        for (Behind* e : fitted) {
            const QRect inner = e->slot.translated(0, -top);
            band.drawn.emplace_back(engine::Rect(inner));
            band.drawn.emplace_back(e->capture);
            appendMatrixTo(band.drawn, e->containerToHost);
            // Drawn onto a clear block: nothing to clear first.
            engine::Canvas canvas;
            canvas.save();
            // Set while the canvas still counts in texels, so it is exactly the slot. The steps
            // after it take a host point to (x - left) * scale, and then bring in the container's
            // own place.
            canvas.clipRect(engine::Rect(QRect(QPoint(), e->slot.size())), false);
            canvas.scale(e->texelScale, e->texelScale);
            canvas.translate(-e->capture.left(), -e->capture.top());
            canvas.transform(e->containerToHost);
            Replay replay(canvas, band.drawn, *e);
            replay.walk(*e->container, true);
            // The veil is kept out of the band's description. It reaches the pane through
            // publish(), which runs even when the image is reused.
            e->veil = replay.pending() ? toEngineColor(*replay.pending())
                                       : engine::Color(Qt::transparent);
            canvas.restore();
            own.push_back({canvas.endRecording(), QRect(e->slot.topLeft(), blockOf(e))});
        }
        blocks.push_back(std::move(own));
        bands.push_back(std::move(band));
        top += height;
        width = std::max(width, widest);
    }
    // A normal pass whose haze pass found no room goes without capture too, and so the other way.
    for (Behind* e : entries) {
        if (e->hazePass && (e->rejected || e->hazePass->rejected)) {
            e->rejected = e->hazePass->rejected = true;
        }
    }

    SnapshotResult result;
    if (std::size_t(level) >= atlases.size()) {
        atlases.resize(std::size_t(level) + 1);
    }
    // The reference is taken after the resize, which may move the atlases.
    Atlas& previous = atlases[std::size_t(level)];
    // An equal size and equal bands mean that the same things would be drawn in the same places,
    // so the last image serves again. The blocks recorded above are then simply dropped.
    if (!previous.image.isNull() && previous.image.width() == std::max(width, 1) &&
        previous.image.height() == std::max(top, 1) && previous.bands == bands) {
        result.image = previous.image;
        return result;
    }
    // A blurred band's blocks are each rastered on their own, blurred and copied in: what a
    // blur layer over the block composites onto the clear atlas, without the composite. The
    // others are drawn in. Between blocks the atlas is left clear.
    QImage image(QSize(width, top), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so each band is zeroed before use. The end row is
    // exclusive, while QRect::bottom() is the last row itself, hence the 1 added by the caller.
    auto clear = [&image](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::memset(image.scanLine(y), 0, std::size_t(image.width()) * 4);
        }
    };
    engine::Canvas canvas;
    bool drawsIn = false;
    // A null image, from an empty size or a failed allocation, has no rows to write to.
    for (std::size_t i = 0; i < bands.size() && !image.isNull(); ++i) {
        const AtlasBand& band = bands[i];
        clear(band.rect.top(), band.rect.bottom() + 1);
        if (band.sigma > 0) {
            for (const Block& block : blocks[i]) {
                QImage layer = engine::transparentImage(block.rect.size());
                {
                    QPainter painter(&layer);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setRenderHint(QPainter::TextAntialiasing);
                    engine::RasterContext ctx(painter, 1.0, &shapes_);
                    ctx.drawPicture(*block.picture);
                }
                layer = engine::gaussianBlur(layer, band.sigma, band.sigma, true);
                const std::size_t bytes = std::size_t(block.rect.width()) * 4;
                for (int y = 0; y < block.rect.height(); ++y) {
                    // The rows are copied and not composited, which relies on both images having
                    // four bytes to a pixel.
                    std::memcpy(
                        image.scanLine(block.rect.top() + y) + std::size_t(block.rect.x()) * 4,
                        layer.constScanLine(y), bytes);
                }
            }
            continue;
        }
        // Unblurred blocks are gathered into one recording and rastered together after the loop,
        // once the direct writes to the image are done.
        drawsIn = true;
        for (const Block& block : blocks[i]) {
            canvas.save();
            canvas.clipRect(engine::Rect(block.rect), false);
            canvas.save();
            canvas.translate(block.rect.left(), block.rect.top());
            canvas.drawPicture(block.picture);
            canvas.restore();
            canvas.restore();
        }
    }
    if (drawsIn) {
        const engine::PicturePtr recording = canvas.endRecording();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        engine::RasterContext ctx(painter, 1.0, &shapes_);
        ctx.drawPicture(*recording);
    }
    shapes_.trim();
    ++glassCounters().atlasImages;
    previous.bands = std::move(bands);
    // QImage shares its pixels on copying, so the atlas and the result hold the same image. The
    // next change builds a new QImage, and a pane that still holds this one keeps it unaltered.
    previous.image = image;
    result.image = image;
    result.madeImage = true;
    return result;
}

}  // namespace detail

// ---- Host view ----

namespace {

// Lets views further down find out whether they have an active host. Those that asked are told
// again only when the flag changes.
class GlassHostScope final : public engine::InheritedView {
public:
    GlassHostScope(bool enabled, engine::ViewPtr child)
        : InheritedView(std::move(child)), enabled(enabled) {}
    bool enabled;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const GlassHostScope&>(old).enabled != enabled;
    }
};

class RenderLiquidGlassHost final : public engine::RenderProxyBox {
public:
    RenderLiquidGlassHost(bool enabled, double devicePixelRatio, LiquidGlassQuality quality)
        : enabled_(enabled), devicePixelRatio_(devicePixelRatio), quality_(quality) {}
    ~RenderLiquidGlassHost() override { release(); }

    void setEnabled(bool enabled) {
        if (enabled == enabled_) {
            return;
        }
        enabled_ = enabled;
        // alwaysNeedsCompositing() answers with this flag, so the compositing state has to be
        // worked out again as well as the paint.
        markNeedsCompositingBitsUpdate();
        markNeedsPaint();
    }
    void setDevicePixelRatio(double dpr) {
        if (dpr == devicePixelRatio_) {
            return;
        }
        devicePixelRatio_ = dpr;
        markNeedsPaint();
    }
    void setQuality(LiquidGlassQuality q) {
        if (q == quality_) {
            return;
        }
        quality_ = q;
        markNeedsPaint();
    }
    bool alwaysNeedsCompositing() const override { return enabled_; }

    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        if (!enabled_) {
            // Switching the host off lets go of its layer, which makes its panes drop their
            // captures, and the child is then painted as if there were no host.
            release();
            RenderProxyBox::paint(context, offset);
            return;
        }
        // The layer is kept from one paint to the next, because it holds the atlases and the
        // record of the last capture that make reuse possible.
        if (!layer_) {
            layer_ = std::make_shared<detail::LiquidGlassHostLayer>();
        }
        layer_->devicePixelRatio = devicePixelRatio_;
        layer_->quality = quality_;
        layer_->hostRect = engine::Rect(offset, size());
        context.pushLayer(
            layer_,
            [this](engine::PaintingContext& c, engine::Offset o) {
                if (child_) {
                    c.paintChild(*child_, o);
                }
            },
            offset);
    }

private:
    // Moving the counter on makes every stamp and every kept capture out of date, so nothing goes
    // on using what this host gave out. Without a layer there was nothing to give out, and the
    // counter stays.
    void release() {
        if (layer_) {
            layer_.reset();
            ++detail::glassFrameCounter();
        }
    }

    bool enabled_;
    double devicePixelRatio_;
    LiquidGlassQuality quality_;
    std::shared_ptr<detail::LiquidGlassHostLayer> layer_;
};

class GlassHostBox final : public engine::SingleChildRenderObjectView {
public:
    GlassHostBox(bool enabled, double dpr, LiquidGlassQuality quality, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          enabled(enabled),
          devicePixelRatio(dpr),
          quality(quality) {}
    bool enabled;
    double devicePixelRatio;
    LiquidGlassQuality quality;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderLiquidGlassHost>(enabled, devicePixelRatio, quality);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& host = static_cast<RenderLiquidGlassHost&>(ro);
        host.setEnabled(enabled);
        host.setDevicePixelRatio(devicePixelRatio);
        host.setQuality(quality);
    }
};

}  // namespace

engine::ViewPtr LiquidGlassHost::build(engine::BuildContext& context) const {
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::devicePixelRatio);
    // Without media data a ratio of 1 is used, that is, one device pixel per unit.
    const double dpr = media ? media->devicePixelRatio : 1.0;
    return engine::make<GlassHostScope>(
        enabled,
        engine::make<GlassHostBox>(enabled, dpr, LiquidGlassScope::qualityOf(context), child));
}

// False both without a host above and with one that is switched off. Asking also makes the caller
// depend on the scope, so it is built again when the host is switched on or off.
bool LiquidGlassHost::isHosted(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<GlassHostScope>();
    return scope && scope->enabled;
}

}  // namespace orlith
