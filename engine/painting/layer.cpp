#include "engine/painting/layer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/painting/image_buffers.h"
#include "engine/painting/raster_reach.h"
#include "engine/painting/underlay.h"

namespace engine {

namespace {
uint64_t g_layerVersion = 0;

// The frame a raster on this thread belongs to (0: none). A frame may raster its tree once for
// each damage area; a kept layer counts the frames it stayed unchanged, not the rasters.
std::atomic<uint64_t> g_rasterFrames{0};
thread_local uint64_t t_rasterFrame = 0;

struct RasterFrame {
    const uint64_t outer = t_rasterFrame;
    RasterFrame() {
        if (!outer)
            t_rasterFrame = ++g_rasterFrames;
    }
    ~RasterFrame() { t_rasterFrame = outer; }
    RasterFrame(const RasterFrame&) = delete;
    RasterFrame& operator=(const RasterFrame&) = delete;
};
}  // namespace

LayerKind Layer::exactKind() const {
    const std::type_info& type = typeid(*this);
    switch (kind_) {
        case LayerKind::container:
            return type == typeid(ContainerLayer) ? kind_ : LayerKind::other;
        case LayerKind::offset:
            return type == typeid(OffsetLayer) ? kind_ : LayerKind::other;
        case LayerKind::opacity:
            return type == typeid(OpacityLayer) ? kind_ : LayerKind::other;
        default:
            return kind_;
    }
}

void Layer::markChanged() {
    uint64_t v = ++g_layerVersion;
    ownVersion_ = v;
    for (Layer* l = this; l; l = l->parent_)
        l->version_ = v;
}

void Layer::remove() {
    if (!parent_)
        return;
    auto& kids = parent_->children_;
    ContainerLayer* p = parent_;
    parent_ = nullptr;
    std::erase_if(kids, [this](const LayerPtr& c) { return c.get() == this; });
    p->markChanged();
}

void PictureLayer::setPicture(PicturePtr p) {
    picture_ = std::move(p);
    markChanged();
}

void PictureLayer::raster(RasterContext& ctx) {
    if (picture_)
        ctx.drawPicture(*picture_);
}

Rect PictureLayer::paintBounds() const {
    return picture_ ? picture_->bounds() : Rect();
}

ContainerLayer::~ContainerLayer() {
    for (auto& c : children_)
        c->parent_ = nullptr;
}

void ContainerLayer::append(LayerPtr child) {
    if (child->parent_)
        child->remove();
    if (!child->kindChecked_) {
        child->kind_ = child->exactKind();
        child->kindChecked_ = true;
    }
    child->parent_ = this;
    children_.push_back(std::move(child));
    markChanged();
}

void ContainerLayer::removeAllChildren() {
    if (children_.empty())
        return;
    for (auto& c : children_)
        c->parent_ = nullptr;
    children_.clear();
    markChanged();
}

namespace {

// The device pixels that `layer` (under `m`, its parent's device transform) covers with opaque
// paint, or an empty rect where that is not known. Only solid shapes, opaque images and the
// layers that move or clip them count; at most `depth` levels down, and pictures of at most
// `draws` fills (culling what lies beneath clips it by a region, so it takes single fills).
QRect opaqueCover(const Layer& layer, const QTransform& m, int depth, int draws = 1);

// That cover, and whether anything in `layer` reads its backdrop (its readsBackdrop()), found
// in one walk: asking each container on the way down would walk its subtree again at every
// level. `pure` when it depends on nothing but the subtree's versions, the transform and the
// offsets (no layer of another class asked, no level cut off), found within `levels` levels.
struct CoverWalk {
    QRect cover;
    bool reads = false;
    bool pure = true;
    int levels = 1;
    bool cut = false;  // a level was cut off: a deeper walk may find more
};
CoverWalk walkCover(const Layer& layer, const QTransform& m, int depth, int draws);

QRect innerPixels(const QTransform& m, const QRectF& r) {
    const QRectF d = m.mapRect(r);
    const QRect in(
        QPoint(int(std::ceil(d.left() - 1e-6)), int(std::ceil(d.top() - 1e-6))),
        QPoint(int(std::floor(d.right() + 1e-6)) - 1, int(std::floor(d.bottom() + 1e-6)) - 1));
    return in.isValid() ? in : QRect();
}

QRect pictureCover(const Picture& picture, QTransform m, int maxDraws) {
    // Every draw is an opaque fill over whatever lies beneath, so the largest one is covered
    // whatever the others draw.
    QRect cover;
    int draws = 0;
    // A picture of a few fills nests a few saves; one that nests more is taken for none.
    std::array<QTransform, 8> saved;
    size_t depth = 0;
    auto take = [&cover](const QRect& r) {
        if (qint64(r.width()) * r.height() > qint64(cover.width()) * cover.height())
            cover = r;
    };
    for (const DrawOp& o : picture.ops()) {
        if (const auto* t = std::get_if<op::Transform>(&o)) {
            m = t->matrix * m;
            if (m.type() > QTransform::TxScale)
                return {};
        } else if (const auto* r = std::get_if<op::DrawRect>(&o)) {
            const Paint& p = r->paint;
            if (p.shader || p.colorFilter || p.maskBlurSigma > 0 || p.color.alpha() != 255 ||
                p.style != PaintingStyle::fill ||
                p.blendMode != QPainter::CompositionMode_SourceOver)
                return {};
            ++draws;
            take(innerPixels(m, r->rect));
        } else if (const auto* i = std::get_if<op::DrawImage>(&o)) {
            const Paint& p = i->paint;
            if (i->image.hasAlphaChannel() || p.colorFilter || p.color.alpha() != 255 ||
                p.blendMode != QPainter::CompositionMode_SourceOver ||
                !QRectF(i->image.rect()).contains(i->src))
                return {};
            ++draws;
            take(innerPixels(m, i->dst));
        } else if (std::holds_alternative<op::Save>(o)) {
            if (depth == saved.size())
                return {};
            saved[depth++] = m;
        } else if (std::holds_alternative<op::Restore>(o)) {
            if (depth == 0)
                return {};
            m = saved[--depth];
        } else {
            return {};
        }
        if (draws > maxDraws)
            return {};
    }
    return cover;
}

QRect opaqueCover(const Layer& layer, const QTransform& m, int depth, int draws) {
    return walkCover(layer, m, depth, draws).cover;
}

// Whether anything in `layer` reads its backdrop, and whether that is known from the subtree
// alone: the engine's own classes read it only through a backdrop filter.
struct ReadsWalk {
    bool reads = false;
    bool pure = true;
};
ReadsWalk childrenRead(const ContainerLayer& layer);

ReadsWalk readsOf(const Layer& layer) {
    switch (layer.kind()) {
        case LayerKind::picture:
            return {false, true};
        case LayerKind::backdropFilter:
            return {true, true};
        case LayerKind::other:
            return {layer.readsBackdrop(), false};
        default:
            return childrenRead(static_cast<const ContainerLayer&>(layer));
    }
}

// What the walks found, by layer at a version: the window asks it of its whole tree every
// frame. Versions are never given twice, so an entry of a layer gone cannot be taken for one
// made later at its address. An answer that asked a layer of another class (a pane that reads
// its backdrop only below a host) holds for the raster frame it was found in, in which the tree
// stays as it is: the raster asks it of the same subtrees at every level on the way down.
struct ReadsKnown {
    uint64_t version = 0;
    uint64_t frame = 0;  // 0: until the subtree changes
    bool reads = false;
};
thread_local std::unordered_map<const Layer*, ReadsKnown> t_readsKnown;

ReadsWalk childrenRead(const ContainerLayer& layer) {
    const uint64_t version = layer.version();
    if (version != 0) {
        const auto it = t_readsKnown.find(&layer);
        if (it != t_readsKnown.end() && it->second.version == version &&
            (it->second.frame == 0 || it->second.frame == t_rasterFrame))
            return {it->second.reads, it->second.frame == 0};
    }
    ReadsWalk r;
    for (const auto& child : layer.children()) {
        const ReadsWalk c = readsOf(*child);
        r.pure = r.pure && c.pure;
        if (c.reads) {
            r.reads = true;
            break;
        }
    }
    if (version != 0 && (r.pure || t_rasterFrame != 0)) {
        if (t_readsKnown.size() >= 8192)
            t_readsKnown.clear();
        t_readsKnown[&layer] = {version, r.pure ? 0 : t_rasterFrame, r.reads};
    }
    return r;
}

CoverWalk walkCoverOnce(const Layer& layer, const QTransform& m, int depth, int draws) {
    if (depth <= 0)
        return {QRect(), layer.readsBackdrop(), false, 1, true};
    const LayerKind kind = layer.kind();
    auto coversNothing = [&layer] {
        const ReadsWalk r = readsOf(layer);
        return CoverWalk{QRect(), r.reads, r.pure};
    };
    if (m.type() > QTransform::TxScale)
        return coversNothing();
    // Final, and reads nothing.
    if (kind == LayerKind::picture) {
        const auto& pic = static_cast<const PictureLayer&>(layer);
        return {pic.picture() ? pictureCover(*pic.picture(), m, draws) : QRect(), false};
    }
    // Moved as the raster moves the painter, so that the transforms agree to the last bit.
    QTransform inner = m;
    std::optional<QRect> clip;
    if (kind == LayerKind::offset) {
        const auto& o = static_cast<const OffsetLayer&>(layer);
        inner.translate(o.offset().x(), o.offset().y());
    } else if (kind == LayerKind::transform) {
        inner = static_cast<const TransformLayer&>(layer).transform() * m;
    } else if (kind == LayerKind::opacity) {
        const auto& f = static_cast<const OpacityLayer&>(layer);
        if (f.alpha() < 255)
            return coversNothing();
        inner.translate(f.offset().x(), f.offset().y());
    } else if (kind == LayerKind::clipRect) {
        const auto& c = static_cast<const ClipRectLayer&>(layer);
        if (c.clipBehavior() != Clip::none)
            clip = innerPixels(m, c.rect());
    } else if (kind == LayerKind::clipRSuperellipse) {
        const auto& c = static_cast<const ClipRSuperellipseLayer&>(layer);
        if (c.clipBehavior() != Clip::none) {
            // The plain rectangle between the corners' bands.
            const RSuperellipse::Corners k = c.shape().corners();
            const double top = std::max(k.topLeft.extent, k.topRight.extent);
            const double bottom = std::max(k.bottomLeft.extent, k.bottomRight.extent);
            clip = innerPixels(m, QRectF(c.shape().rect).adjusted(0, top, 0, -bottom));
        }
    } else if (kind != LayerKind::container) {
        return coversNothing();
    }
    // These containers read their backdrop where a child does, and then cover nothing.
    const auto* container = static_cast<const ContainerLayer*>(&layer);
    CoverWalk walk;
    for (const auto& child : container->children()) {
        const CoverWalk w = walkCover(*child, inner, depth - 1, draws);
        walk.pure = walk.pure && w.pure;
        walk.cut = walk.cut || w.cut;
        walk.levels = std::max(walk.levels, w.levels + 1);
        if (w.reads)
            return {QRect(), true, walk.pure, walk.levels, walk.cut};
        QRect r = w.cover;
        if (clip)
            r = r.intersected(*clip);
        if (qint64(r.width()) * r.height() > qint64(walk.cover.width()) * walk.cover.height())
            walk.cover = r;
    }
    return walk;
}

}  // namespace

// The memo a layer keeps of its last cover walk.
struct CoverMemoAccess {
    // The walks of this raster frame that asked a layer of another class, by layer: the raster
    // asks them of the same subtrees at each level on the way down, and the tree stays as it is
    // while a frame is rastered.
    struct FrameCovers {
        uint64_t frame = 0;
        std::unordered_map<const Layer*, Layer::CoverMemo> covers;
    };
    static thread_local FrameCovers t_frameCovers;

    static CoverWalk walk(const Layer& layer, const QTransform& m, int depth, int draws) {
        // The raster's own questions (pictures of one fill) only: the whole tree's cover for
        // pictures of a few is asked once a frame at most, and would take turns with them.
        if (draws != 1)
            return walkCoverOnce(layer, m, depth, draws);
        Layer::CoverMemo& memo = layer.coverMemo_;
        const auto* moved =
            layer.kind() == LayerKind::offset ? static_cast<const OffsetLayer*>(&layer) : nullptr;
        const Offset offset = moved ? moved->offset() : Offset();
        auto holds = [&](const Layer::CoverMemo& m2) {
            return m2.levels >= 0 && m2.levels <= depth && m2.version == layer.version() &&
                   m2.offset.x() == offset.x() && m2.offset.y() == offset.y() && m2.transform == m;
        };
        if (holds(memo))
            return {memo.cover, memo.reads, true, memo.levels};
        // One that asked a layer of another class holds for the frame it was found in.
        FrameCovers& frame = t_frameCovers;
        if (t_rasterFrame != 0) {
            if (frame.frame != t_rasterFrame) {
                frame.frame = t_rasterFrame;
                frame.covers.clear();
            }
            const auto it = frame.covers.find(&layer);
            if (it != frame.covers.end() && holds(it->second))
                return {it->second.cover, it->second.reads, false, it->second.levels};
        }
        const CoverWalk w = walkCoverOnce(layer, m, depth, draws);
        if (w.pure)
            memo = {layer.version(), m, offset, w.levels, w.cover, w.reads};
        else if (!w.cut && t_rasterFrame != 0)  // what a walk cut short found holds for its depth
            frame.covers[&layer] = {layer.version(), m, offset, w.levels, w.cover, w.reads};
        return w;
    }
};

thread_local CoverMemoAccess::FrameCovers CoverMemoAccess::t_frameCovers;

namespace {

CoverWalk walkCover(const Layer& layer, const QTransform& m, int depth, int draws) {
    return CoverMemoAccess::walk(layer, m, depth, draws);
}

}  // namespace

namespace {

// A layer drawn beneath the one an underlay is kept for, as it was drawn.
struct Beneath {
    const Layer* layer;
    uint64_t version;
    Offset offset;  // an offset layer moves without a version of its own
    QRect cover;    // the opaque cover it was drawn around
    QRect reach;    // the device pixels its paint bounds reach
    friend bool operator==(const Beneath&, const Beneath&) = default;
};

// One container on the way from the root to that layer: the state it drew in and what it drew
// beneath the way on.
struct PathLevel {
    QTransform transform;
    int alpha = -1;
    int clip = -1;
    Rect clipRect;  // a plain rectangle's, which needs no path
    QPainterPath clipPath;
    std::vector<Beneath> beneath;

    // Whether `now` draws what this level drew when it was kept, within `area`: the layers
    // beneath that reach beyond it (a line far above a character) may have changed.
    bool drawsSameIn(const PathLevel& now, const QRect& area) const {
        if (transform != now.transform || alpha != now.alpha || clip != now.clip ||
            clipRect != now.clipRect || clipPath != now.clipPath)
            return false;
        auto next = [&area](const std::vector<Beneath>& v, size_t i) {
            while (i < v.size() && !v[i].reach.intersects(area))
                ++i;
            return i;
        };
        size_t i = next(beneath, 0), j = next(now.beneath, 0);
        for (; i < beneath.size() && j < now.beneath.size();
             i = next(beneath, i + 1), j = next(now.beneath, j + 1))
            if (!(beneath[i] == now.beneath[j]))
                return false;
        return i == beneath.size() && j == now.beneath.size();
    }
};

struct UnderlayState {
    std::weak_ptr<const Layer> root;
    uint64_t rasteredAt = 0;
    double dpr = 0;
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    bool kept = false;
    std::weak_ptr<const Layer> layer;
    std::vector<const Layer*> path;  // the root … the layer
    std::vector<PathLevel> levels;
    // The kept pixels, in the target's format; none when they are all one colour (a page's
    // plain background): the area is then filled with it, which writes the pixels without
    // reading a copy.
    QImage pixels;
    QImage::Format pixelsFormat = QImage::Format_Invalid;
    QRect pixelsAt;
    std::optional<uint32_t> uniform;
    int reuses = 0;
    // What the reuses since the pixels were kept have needed of them.
    QRect reused;
    int reusesSinceKept = 0;
    // The storage a reuse compares each level's layers beneath in, kept from frame to frame.
    std::vector<Beneath> compared;
    // The layer that has held every change inside the kept one for `settling` rasters: the
    // underlay moves in to it once that has lasted, not on the first frame that changes less
    // (a character that moves every frame beside a glow that fades on some).
    std::weak_ptr<const Layer> settlingIn;
    int settling = 0;
};

// How many rasters the changes must stay within a layer inside the kept one before the underlay
// is kept for that layer instead.
constexpr int kSettleRasters = 8;

// The nearest layer that holds both `a` and `b` (either, when one holds the other).
const Layer* commonAncestor(const Layer* a, const Layer* b) {
    for (const Layer* x = a; x; x = x->parent())
        for (const Layer* y = b; y; y = y->parent())
            if (x == y)
                return x;
    return nullptr;
}

// Whether `outer` holds `inner` below itself.
bool holdsBelow(const Layer* outer, const Layer* inner) {
    for (const Layer* l = inner ? inner->parent() : nullptr; l && outer; l = l->parent())
        if (l == outer)
            return true;
    return false;
}

std::optional<uint32_t> uniformColorOf(const QImage& image, const QRect& area) {
    if (image.depth() != 32 || area.isEmpty() || !image.rect().contains(area))
        return std::nullopt;
    // Compared a row at a time (memcmp runs many pixels a step): the first row with itself one
    // pixel on, which holds when all its pixels are alike, then every other row with it.
    const qsizetype stride = image.bytesPerLine();
    const uchar* first = image.constBits() + area.top() * stride + size_t(area.left()) * 4;
    const size_t bytes = size_t(area.width()) * 4;
    if (std::memcmp(first, first + 4, bytes - 4) != 0)
        return std::nullopt;
    for (const uchar* row = first + stride; row <= first + (area.height() - 1) * stride;
         row += stride)
        if (std::memcmp(row, first, bytes) != 0)
            return std::nullopt;
    uint32_t color;
    std::memcpy(&color, first, 4);
    return color;
}

struct UnderlayPass {
    enum class Mode { keep, reuse };
    Mode mode = Mode::keep;
    UnderlayState* state = nullptr;
    const RasterContext* ctx = nullptr;
    QImage* target = nullptr;
    QRect area;
    std::vector<PathLevel> levels;  // kept: as drawn now
    size_t level = 0;               // reused: the next to compare
    QImage pixels;
    std::optional<uint32_t> uniform;
    bool reached = false;
    bool failed = false;

    // Where the layers beneath a level are listed: a reuse only compares them.
    std::vector<Beneath> beneathStorage() {
        std::vector<Beneath> v;
        if (mode == Mode::reuse)
            v.swap(state->compared);
        v.clear();
        return v;
    }

    void noteLevel(PathLevel here) {
        if (mode == Mode::keep) {
            levels.push_back(std::move(here));
            return;
        }
        if (level >= state->levels.size() || !state->levels[level++].drawsSameIn(here, area))
            failed = true;
        state->compared = std::move(here.beneath);
    }

    void arrive(const QPaintDevice* device) {
        if (reached || device != target) {
            failed = true;
            return;
        }
        reached = true;
        if (mode == Mode::keep) {
            // Nothing was drawn beneath: the area is only cleared, and a copy of it saves
            // nothing later.
            if (std::all_of(levels.begin(), levels.end(),
                            [](const PathLevel& l) { return l.beneath.empty(); })) {
                failed = true;
                return;
            }
            uniform = uniformColorOf(*target, area);
            if (!uniform)
                pixels = target->copy(area);
            return;
        }
        const QRect& at = state->pixelsAt;
        if (level != state->levels.size() || !at.contains(area) ||
            state->pixelsFormat != target->format()) {
            failed = true;
            return;
        }
        const size_t bytes = size_t(area.width()) * 4;
        // The rows by stride: a scanLine() of a target checks for sharing on every row.
        const qsizetype stride = target->bytesPerLine();
        uchar* to = target->bits() + area.top() * stride + size_t(area.left()) * 4;
        if (state->uniform) {
            // One row filled, then copied from where it stays in the nearest cache.
            const uchar* first = to;
            std::fill_n(reinterpret_cast<uint32_t*>(to), area.width(), *state->uniform);
            for (int y = area.top() + 1; y <= area.bottom(); ++y)
                std::memcpy(to += stride, first, bytes);
            return;
        }
        const qsizetype keptStride = state->pixels.bytesPerLine();
        const uchar* from = state->pixels.constBits() + (area.top() - at.top()) * keptStride +
                            size_t(area.left() - at.left()) * 4;
        for (int y = area.top(); y <= area.bottom(); ++y, to += stride, from += keptStride)
            std::memcpy(to, from, bytes);
    }
};

// The pass of the damage raster running on this thread, for its root context only: nested
// contexts (cached layers, snapshots) draw whole.
thread_local UnderlayPass* t_underlay = nullptr;

// What the frame being rastered on this thread may still spend on new layer caches, in device
// pixels. Caching a boundary costs more than drawing it once, so when many become cacheable
// together (every row of a list that starts to scroll) they are cached over a few frames and
// drawn directly until their turn.
struct CacheAllowance {
    double pixels = 0;
    bool spent = false;
};
thread_local CacheAllowance* t_cacheAllowance = nullptr;

bool takeCacheAllowance(const QRect& device, bool keep) {
    CacheAllowance* a = t_cacheAllowance;
    if (!a)
        return true;
    const double area = double(device.width()) * device.height();
    // The first entry of a frame is always made, so one larger than the allowance is too.
    if (!keep && a->spent && area > a->pixels)
        return false;
    a->pixels -= area;
    a->spent = true;
    return true;
}

}  // namespace

namespace {

// Gives the painter back the world transform it had. The layers that only move or fade their
// children change nothing else, and a save and restore would copy (and allocate) the painter's
// whole state for each of them, every frame.
class KeptTransform {
public:
    explicit KeptTransform(QPainter& p) : p_(p), transform_(p.worldTransform()) {}
    ~KeptTransform() { p_.setWorldTransform(transform_); }
    KeptTransform(const KeptTransform&) = delete;
    KeptTransform& operator=(const KeptTransform&) = delete;

private:
    QPainter& p_;
    const QTransform transform_;
};

}  // namespace

void ContainerLayer::rasterChildren(RasterContext& ctx) {
    // What a later child covers with opaque paint need not be drawn by the ones before it.
    QPainter& p = ctx.painter();
    // Most containers hold a few children: their covers are kept on the stack.
    std::array<QRect, 8> fewCovers;
    std::vector<QRect> manyCovers;
    QRect* covers = nullptr;
    if (children_.size() > 1 && p.transform().type() <= QTransform::TxScale) {
        if (children_.size() <= fewCovers.size()) {
            covers = fewCovers.data();
        } else {
            manyCovers.resize(children_.size());
            covers = manyCovers.data();
        }
        QRect best;
        bool reader = false;
        for (size_t i = children_.size(); i-- > 1;) {
            const CoverWalk w = walkCover(*children_[i], p.transform(), 12, 1);
            reader = reader || w.reads;
            if (reader)
                break;
            const QRect r = w.cover;
            if (qint64(r.width()) * r.height() > qint64(best.width()) * best.height())
                best = r;
            covers[i - 1] = best;
        }
    }
    auto coverOf = [covers](size_t i) {
        const QRect c = covers ? covers[i] : QRect();
        return c.width() < 64 || c.height() < 64 ? QRect() : c;
    };
    // On the way to the layer an underlay is kept or reused for: what is drawn beneath it is
    // noted (kept) or skipped, its pixels copied back when the layer is reached (reused).
    UnderlayPass* underlay = t_underlay;
    size_t onPath = children_.size();
    if (underlay && underlay->ctx == &ctx && !underlay->reached && !underlay->failed) {
        const auto& path = underlay->state->path;
        const auto at = std::find(path.begin(), path.end() - 1, this);
        if (at != path.end() - 1) {
            for (size_t i = 0; i < children_.size(); ++i)
                if (children_[i].get() == *(at + 1))
                    onPath = i;
        }
        if (onPath < children_.size()) {
            PathLevel here;
            here.transform = p.transform();
            here.beneath = underlay->beneathStorage();
            if (const auto* o = layerCast<OpacityLayer>(this))
                here.alpha = o->alpha();
            if (const auto* c = layerCast<ClipLayer>(this)) {
                here.clip = int(c->clipBehavior());
                if (kind() == LayerKind::clipRect)
                    here.clipRect = c->clipBounds();
                else
                    here.clipPath = c->clipPath();
            }
            for (size_t i = 0; i < onPath; ++i) {
                const auto* o = layerCast<OffsetLayer>(children_[i].get());
                const QRect reach = p.transform()
                                        .mapRect(children_[i]->paintBounds())
                                        .toAlignedRect()
                                        .adjusted(-1, -1, 1, 1);
                here.beneath.push_back(Beneath{children_[i].get(), children_[i]->version(),
                                               o ? o->offset() : Offset(), coverOf(i), reach});
            }
            underlay->noteLevel(std::move(here));
            if (underlay->failed)
                onPath = children_.size();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        const QRect cover = coverOf(i);
        if (onPath < children_.size()) {
            if (i < onPath && underlay->mode == UnderlayPass::Mode::reuse)
                continue;
            if (i == onPath && children_[i].get() == underlay->state->path.back())
                underlay->arrive(p.device());
        }
        if (cover.isEmpty()) {
            children_[i]->raster(ctx);
            continue;
        }
        const QRect visible = ctx.visibleDeviceRect();
        if (cover.contains(visible))
            continue;
        p.save();
        const QTransform t = p.worldTransform();
        p.setWorldTransform(QTransform());
        p.setClipRegion(QRegion(visible).subtracted(QRegion(cover)), Qt::IntersectClip);
        p.setWorldTransform(t);
        children_[i]->raster(ctx);
        p.restore();
    }
}

Rect ContainerLayer::childrenBounds() const {
    Rect r;
    for (auto& c : children_) {
        Rect b = c->paintBounds();
        if (b.isEmpty())
            continue;
        r = r.isEmpty() ? b : r.united(b);
    }
    return r;
}

Rect ContainerLayer::paintBounds() const {
    return childrenBounds();
}

bool ContainerLayer::readsBackdrop() const {
    return childrenRead(*this).reads;
}

QImage ContainerLayer::toImage(const Rect& bounds, double dpr) {
    QSize size(std::max(1, int(std::ceil(bounds.width() * dpr))),
               std::max(1, int(std::ceil(bounds.height() * dpr))));
    QImage img = transparentImage(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(dpr, dpr);
    p.translate(-bounds.topLeft());
    RasterContext ctx(p, dpr);
    // The layer's own offset or transform places it in its parent; the snapshot is of
    // its content in its own coordinates.
    rasterChildren(ctx);
    p.end();
    img.setDevicePixelRatio(dpr);
    return img;
}

void OffsetLayer::setOffset(Offset o) {
    if (o == offset_)
        return;
    offset_ = o;
    // Moving changes what the parent shows, not this layer's own (cached) content.
    if (parent())
        static_cast<Layer*>(parent())->markChanged();
}

std::optional<OffsetLayer::CachedImage> OffsetLayer::cachedImage() const {
    if (!cache_ || cache_->version != version() || !cache_->scale.isInvertible())
        return std::nullopt;
    const QRectF device(QPointF(cache_->deviceOffset) - cache_->phase,
                        QSizeF(cache_->image.size()));
    return CachedImage{cache_->image, cache_->scale.inverted().mapRect(device)};
}

namespace {

// A kept raster mended in this many frames in a row is let go; once let go, it is kept again
// after this many frames unchanged.
constexpr int kMendsBeforeLettingGo = 8;
constexpr int kRestBeforeKeepingAgain = 30;

// Whether all `layer` draws is one kept raster, moved or faded on the way down.
bool drawsOneKeptImage(const ContainerLayer& layer) {
    const ContainerLayer* at = &layer;
    while (at->children().size() == 1) {
        const Layer* child = at->children().front().get();
        const LayerKind kind = child->kind();
        if (kind == LayerKind::offset && static_cast<const OffsetLayer*>(child)->keepsRaster())
            return true;
        if (kind != LayerKind::offset && kind != LayerKind::opacity)
            return false;
        at = static_cast<const ContainerLayer*>(child);
    }
    return false;
}

}  // namespace

void OffsetLayer::raster(RasterContext& ctx) {
    QPainter& p = ctx.painter();
    const bool keep = std::exchange(keepNext_, false);
    // Drawn again in the frame it was last drawn in (another damage area): no frame passed.
    const bool sameFrame = t_rasterFrame != 0 && t_rasterFrame == rasterFrame_;
    rasterFrame_ = t_rasterFrame;
    if (cacheable_) {
        // The painter's transform once moved, as its translate() makes it: a kept image is drawn
        // in device pixels, so the painter itself is moved only to draw the children through it.
        QTransform t = p.transform();
        t.translate(offset_.x(), offset_.y());
        const QPointF o = t.map(QPointF(0, 0));
        const QPoint whole(int(std::lround(o.x())), int(std::lround(o.y())));
        const QPointF phase = o - QPointF(whole);
        // A boundary that rests between device pixels is kept with its fraction drawn in, and
        // drawn from that image while it stays at the same fraction.
        auto samePhase = [](QPointF a, QPointF b) {
            return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
        };
        // A kept raster whose every change since is known by area is mended there.
        std::optional<Rect> mending;
        if (cache_ && mend_ && mendTo_ == version() && cache_->version != version()) {
            mending = mend_;
        }
        mend_.reset();
        if (version() != stableVersion_ && mending) {
            stableVersion_ = version();
            // A kept raster mended in every frame that draws it is drawn twice each time (into
            // itself, then out): after a run of such frames it is let go, and kept again only
            // once its subtree rests.
            if (!sameFrame && ++mendedFrames_ >= kMendsBeforeLettingGo) {
                mending.reset();
                cache_.reset();
                stableFrames_ = 0;
                framesToKeep_ = kRestBeforeKeepingAgain;
            }
        } else if (version() != stableVersion_) {
            stableVersion_ = version();
            stableFrames_ = 0;
            cache_.reset();
        } else if (!samePhase(phase, stablePhase_)) {
            stableFrames_ = 0;
        } else if (!sameFrame) {
            stableFrames_++;
        }
        if (!mending && !sameFrame)
            mendedFrames_ = 0;
        stablePhase_ = phase;
        if (t.type() <= QTransform::TxScale) {
            const QTransform scaleOnly(t.m11(), 0, 0, t.m22(), 0, 0);
            bool fitting = cache_ && cache_->scale == scaleOnly && samePhase(cache_->phase, phase);
            if (mending) {
                const QTransform placed =
                    scaleOnly * QTransform::fromTranslate(phase.x(), phase.y());
                if (fitting && mend(ctx, placed, *mending)) {
                    cache_->version = version();
                } else {
                    cache_.reset();
                    stableFrames_ = 0;
                    fitting = false;
                }
            }
            // Cache once the subtree survived a frame unchanged in place, so a boundary that
            // changes or slides every frame is never rasterised twice per frame. One that only
            // moves or fades a kept image (a glow under its pulse) draws that image as cheaply.
            if (!fitting && (stableFrames_ >= framesToKeep_ || keep) &&
                (cache_ || !readsBackdrop()) && (keep || !drawsOneKeptImage(*this))) {
                const QTransform placed =
                    scaleOnly * QTransform::fromTranslate(phase.x(), phase.y());
                QRect dev = placed.mapRect(childrenBounds()).toAlignedRect();
                QSize target(p.device()->width(), p.device()->height());
                bool fits = dev.width() > 0 && dev.height() > 0 &&
                            double(dev.width()) * dev.height() <=
                                2.0 * target.width() * target.height() + 65536;
                if (fits && takeCacheAllowance(dev, keep)) {
                    QImage img = transparentImage(dev.size());
                    QPainter cp(&img);
                    cp.setRenderHints(p.renderHints());
                    cp.setTransform(placed * QTransform::fromTranslate(-dev.x(), -dev.y()));
                    RasterContext sub(cp, ctx.dpr(), &ctx.cache());
                    rasterChildren(sub);
                    cp.end();
                    cache_ = Cache{std::move(img), dev.topLeft(), version(), scaleOnly, phase};
                    framesToKeep_ = 1;
                    ctx.stats().layersCached++;
                    fitting = true;
                }
            }
            if (fitting) {
                ctx.drawDeviceImage(cache_->image, whole + cache_->deviceOffset);
                ctx.stats().cachedLayersDrawn++;
                return;
            }
        } else if (mending) {
            cache_.reset();
            stableFrames_ = 0;
        }
    }
    std::optional<KeptTransform> kept;
    if (!offset_.isNull()) {
        kept.emplace(p);
        p.translate(offset_);
    }
    rasterChildren(ctx);
}

void OffsetLayer::noteRedrawn(uint64_t before, uint64_t after, const std::optional<Rect>& area) {
    if (!cache_) {
        return;
    }
    const bool continues = mend_ ? before == mendTo_ : before == cache_->version;
    if (!area || !continues) {
        mend_.reset();
        return;
    }
    if (!area->isEmpty()) {
        mend_ = mend_ && !mend_->isEmpty() ? mend_->united(*area) : *area;
    } else if (!mend_) {
        mend_ = Rect();
    }
    mendTo_ = after;
}

bool OffsetLayer::mend(RasterContext& ctx, const QTransform& placed, const Rect& area) {
    const QRect whole = cache_->image.rect();
    const QRect reach = placed.mapRect(area).toAlignedRect().translated(-cache_->deviceOffset);
    // Anti-aliased edges reach into the pixels around the area.
    const QRect pixels = reach.adjusted(-1, -1, 1, 1).intersected(whole);
    // Mending most of the image costs as much as drawing it again; a change beyond the image
    // (the subtree grew) or beneath a reader of the backdrop needs a new one.
    if (4.0 * pixels.width() * pixels.height() > double(whole.width()) * whole.height() ||
        (!reach.isEmpty() && !whole.contains(reach)) || readsBackdrop()) {
        return false;
    }
    if (pixels.isEmpty()) {
        return true;
    }
    QPainter cp(&cache_->image);
    cp.setCompositionMode(QPainter::CompositionMode_Source);
    cp.fillRect(pixels, Qt::transparent);
    cp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    cp.setRenderHints(ctx.painter().renderHints());
    cp.setClipRect(pixels);
    cp.setTransform(
        placed * QTransform::fromTranslate(-cache_->deviceOffset.x(), -cache_->deviceOffset.y()));
    RasterContext sub(cp, ctx.dpr(), &ctx.cache());
    rasterChildren(sub);
    cp.end();
    ctx.stats().layersMended++;
    return true;
}

void TransformLayer::setTransform(const Matrix& m) {
    if (m == transform_)
        return;
    transform_ = m;
    markChanged();
}

void TransformLayer::raster(RasterContext& ctx) {
    QPainter& p = ctx.painter();
    const KeptTransform kept(p);
    p.setTransform(transform_, true);
    rasterChildren(ctx);
}

void OpacityLayer::setAlpha(int a) {
    if (a == alpha_)
        return;
    alpha_ = a;
    markChanged();
}

void OpacityLayer::setOffset(Offset o) {
    if (o == offset_)
        return;
    offset_ = o;
    markChanged();
}

namespace {

// How many drawing operations a subtree rasters, counted up to 2. Layers that filter or read
// what they draw over count as 2: their result is not one draw faded.
int drawsIn(const Layer& layer) {
    if (const auto* pic = layerCast<PictureLayer>(&layer)) {
        if (!pic->picture())
            return 0;
        int n = 0;
        for (const DrawOp& o : pic->picture()->ops()) {
            const bool once = std::visit(
                [&n](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, op::Save> || std::is_same_v<T, op::Restore> ||
                                  std::is_same_v<T, op::Transform> ||
                                  std::is_same_v<T, op::ClipRect> ||
                                  std::is_same_v<T, op::ClipRRect> ||
                                  std::is_same_v<T, op::ClipPath>) {
                        return true;
                    } else if constexpr (std::is_same_v<T, op::DrawRect> ||
                                         std::is_same_v<T, op::DrawRRect> ||
                                         std::is_same_v<T, op::DrawRSuperellipse> ||
                                         std::is_same_v<T, op::DrawOval> ||
                                         std::is_same_v<T, op::DrawPath> ||
                                         std::is_same_v<T, op::DrawImage>) {
                        ++n;
                        // A superellipse stroke is drawn in pieces that meet.
                        if constexpr (std::is_same_v<T, op::DrawRSuperellipse>) {
                            if (x.paint.style != PaintingStyle::fill)
                                return false;
                        }
                        return !x.paint.colorFilter &&
                               x.paint.blendMode == QPainter::CompositionMode_SourceOver;
                    } else {
                        return false;
                    }
                },
                o);
            if (!once || n > 1)
                return 2;
        }
        return n;
    }
    // Only the layers that draw nothing of their own; any other may draw or filter.
    switch (layer.kind()) {
        case LayerKind::container:
        case LayerKind::offset:
        case LayerKind::transform:
        case LayerKind::opacity:
        case LayerKind::clipRect:
        case LayerKind::clipRRect:
        case LayerKind::clipRSuperellipse:
        case LayerKind::clipPath:
            break;
        default:
            return 2;
    }
    const auto* container = static_cast<const ContainerLayer*>(&layer);
    int n = 0;
    for (const auto& c : container->children()) {
        n += drawsIn(*c);
        if (n > 1)
            return 2;
    }
    return n;
}

}  // namespace

void OpacityLayer::raster(RasterContext& ctx) {
    if (alpha_ <= 0)
        return;
    QPainter& p = ctx.painter();
    // Not moved at all, the painter needs no transform given back.
    std::optional<KeptTransform> kept;
    if (!offset_.isNull()) {
        kept.emplace(p);
        p.translate(offset_);
    }
    if (alpha_ >= 255) {
        rasterChildren(ctx);
    } else if (drawsIn(*this) <= 1) {
        // A single draw fades the same on its own as in a group, without an offscreen.
        const double outer = p.opacity();
        p.setOpacity(outer * (alpha_ / 255.0));
        rasterChildren(ctx);
        p.setOpacity(outer);
    } else {
        // Children composite together first, then fade as one: overlapping children must
        // not show through each other.
        double a = alpha_ / 255.0;
        ctx.offscreen(
            childrenBounds(), [&] { rasterChildren(ctx); },
            [&](QImage& img, QPoint at) { ctx.drawDeviceImage(img, at, a); });
    }
}

void ColorFilterLayer::setFilter(const ColorFilter& f) {
    if (f == filter_)
        return;
    filter_ = f;
    markChanged();
}

void ColorFilterLayer::raster(RasterContext& ctx) {
    ctx.offscreen(
        childrenBounds(), [&] { rasterChildren(ctx); },
        [&](QImage& img, QPoint at) {
            applyColorFilter(img, filter_);
            ctx.drawDeviceImage(img, at);
        });
}

void ImageFilterLayer::setFilter(const ImageFilter& f) {
    if (f == filter_)
        return;
    filter_ = f;
    markChanged();
}

Rect ImageFilterLayer::paintBounds() const {
    Rect b = childrenBounds();
    if (filter_.kind == ImageFilter::Kind::blur) {
        double px = filter_.sigmaX * 3, py = filter_.sigmaY * 3;
        b.adjust(-px, -py, px, py);
    } else {
        b = filter_.transform.mapRect(b);
    }
    return b.translated(offset_);
}

void ImageFilterLayer::raster(RasterContext& ctx) {
    QPainter& p = ctx.painter();
    p.save();
    p.translate(offset_);
    if (filter_.kind == ImageFilter::Kind::matrix) {
        p.setTransform(filter_.transform, true);
        rasterChildren(ctx);
    } else {
        Rect b = childrenBounds();
        double px = filter_.sigmaX * 3, py = filter_.sigmaY * 3;
        b.adjust(-px, -py, px, py);
        double s = std::sqrt(std::abs(p.transform().determinant()));
        ctx.offscreen(
            b, [&] { rasterChildren(ctx); },
            [&](QImage& img, QPoint at) {
                ctx.drawDeviceImage(gaussianBlur(img, filter_.sigmaX * s, filter_.sigmaY * s), at);
            });
    }
    p.restore();
}

void BackdropFilterLayer::setFilter(const ImageFilter& f) {
    if (f == filter_)
        return;
    filter_ = f;
    markChanged();
}

void BackdropFilterLayer::setBounds(const Rect& r) {
    if (r == bounds_)
        return;
    bounds_ = r;
    markChanged();
}

Rect BackdropFilterLayer::paintBounds() const {
    const Rect children = childrenBounds();
    if (bounds_.isEmpty())
        return children;
    return children.isEmpty() ? bounds_ : children.united(bounds_);
}

void BackdropFilterLayer::raster(RasterContext& ctx) {
    QPainter& p = ctx.painter();
    auto* target = dynamic_cast<QImage*>(p.device());
    if (target && filter_.kind == ImageFilter::Kind::blur && !bounds_.isEmpty()) {
        QRect dev =
            p.transform().mapRect(bounds_).toAlignedRect().intersected(ctx.visibleDeviceRect());
        if (!dev.isEmpty()) {
            double s = std::sqrt(std::abs(p.transform().determinant()));
            int pad = int(std::ceil(3 * s * std::max(filter_.sigmaX, filter_.sigmaY)));
            QRect src = dev.adjusted(-pad, -pad, pad, pad).intersected(target->rect());
            QImage blurred =
                gaussianBlur(target->copy(src), filter_.sigmaX * s, filter_.sigmaY * s);
            QTransform saved = p.worldTransform();
            p.setWorldTransform(QTransform());
            p.save();
            p.setClipRect(dev, Qt::IntersectClip);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(src.topLeft(), blurred);
            p.restore();
            p.setWorldTransform(saved);
        }
    }
    rasterChildren(ctx);
}

void ClipLayer::setBehavior(Clip c) {
    if (c == behavior_)
        return;
    behavior_ = c;
    markChanged();
}

void ClipLayer::raster(RasterContext& ctx) {
    QPainter& p = ctx.painter();
    if (behavior_ == Clip::none)
        return rasterChildren(ctx);
    bool hard = behavior_ == Clip::hardEdge;
    if (!hard && isRect() && p.transform().type() <= QTransform::TxScale) {
        QRectF dev = p.transform().mapRect(clipBounds());
        auto aligned = [](double v) { return std::abs(v - std::round(v)) < 1e-3; };
        hard = aligned(dev.left()) && aligned(dev.top()) && aligned(dev.right()) &&
               aligned(dev.bottom());
    }
    if (hard) {
        p.save();
        if (isRect())
            p.setClipRect(clipBounds(), Qt::IntersectClip);
        else
            p.setClipPath(clipPath(), Qt::IntersectClip);
        rasterChildren(ctx);
        p.restore();
        return;
    }
    // QPainter's raster clips are aliased; an anti-aliased clip renders the children
    // offscreen and keeps only the shape's coverage.
    const QPainterPath devPath = p.transform().map(clipPath());
    auto masked = [&](const Rect& local) {
        ctx.offscreen(
            childrenBounds().intersected(local), [&] { rasterChildren(ctx); },
            [&](QImage& img, QPoint at) {
                applyPathMask(img, at, devPath);
                ctx.drawDeviceImage(img, at);
            });
    };
    if (!rasterBanded(ctx, masked))
        masked(clipBounds());
}

bool ClipLayer::rasterBanded(RasterContext& ctx, const std::function<void(const Rect&)>& masked) {
    QPainter& p = ctx.painter();
    const QTransform t = p.worldTransform();
    const std::optional<CornerBands> bands = cornerBands();
    if (!bands || t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0)
        return false;
    // Whole device pixels only, so that no pixel is drawn by two parts.
    const QRectF dev = t.mapRect(QRectF(clipBounds()));
    const QRect outer = dev.toAlignedRect();
    const int top = int(std::ceil(dev.top() + bands->top * t.m22()));
    const int bottom = int(std::floor(dev.bottom() - bands->bottom * t.m22()));
    const int left = int(std::ceil(dev.left())), right = int(std::floor(dev.right()));
    if (bottom <= top || right <= left)
        return false;
    const QTransform toLocal = t.inverted();
    auto within = [&](const QRect& area, const std::function<void()>& body) {
        if (area.isEmpty())
            return;
        p.save();
        p.setWorldTransform(QTransform());
        p.setClipRect(area, Qt::IntersectClip);
        p.setWorldTransform(t);
        body();
        p.restore();
    };
    auto maskedIn = [&](const QRect& area) {
        within(area, [&] { masked(Rect(toLocal.mapRect(QRectF(area)))); });
    };
    maskedIn(QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), top - 1)));
    maskedIn(QRect(QPoint(outer.left(), bottom), QPoint(outer.right(), outer.bottom())));
    maskedIn(QRect(QPoint(outer.left(), top), QPoint(left - 1, bottom - 1)));
    maskedIn(QRect(QPoint(right, top), QPoint(outer.right(), bottom - 1)));
    within(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), [&] { rasterChildren(ctx); });
    return true;
}

void ClipRectLayer::setRect(const Rect& r) {
    if (r == rect_)
        return;
    rect_ = r;
    markChanged();
}

QPainterPath ClipRectLayer::clipPath() const {
    QPainterPath p;
    p.addRect(rect_);
    return p;
}

void ClipRRectLayer::setRRect(const RRect& r) {
    if (r == rrect_)
        return;
    rrect_ = r;
    markChanged();
}

std::optional<ClipLayer::CornerBands> ClipRRectLayer::cornerBands() const {
    const RRect r = rrect_.normalized();
    return CornerBands{std::max(r.topLeft.y, r.topRight.y),
                       std::max(r.bottomLeft.y, r.bottomRight.y)};
}

std::optional<ClipLayer::CornerBands> ClipRSuperellipseLayer::cornerBands() const {
    const RSuperellipse::Corners c = shape_.corners();
    return CornerBands{std::max(c.topLeft.extent, c.topRight.extent),
                       std::max(c.bottomLeft.extent, c.bottomRight.extent)};
}

void ClipRSuperellipseLayer::setShape(const RSuperellipse& r) {
    if (r == shape_)
        return;
    shape_ = r;
    markChanged();
}

void ClipPathLayer::setPath(const Path& p) {
    if (p == path_)
        return;
    path_ = p;
    markChanged();
}

namespace {

Matrix childTransform(const Layer& layer) {
    if (const auto* t = layerCast<TransformLayer>(&layer))
        return t->transform();
    Offset o;
    if (const auto* l = layerCast<OffsetLayer>(&layer))
        o = l->offset();
    else if (const auto* l = layerCast<OpacityLayer>(&layer))
        o = l->offset();
    else if (const auto* l = layerCast<ImageFilterLayer>(&layer)) {
        Matrix m = Matrix::fromTranslate(l->offset().x(), l->offset().y());
        if (l->filter().kind == ImageFilter::Kind::matrix)
            m = l->filter().transform * m;
        return m;
    }
    return Matrix::fromTranslate(o.x(), o.y());
}

void growByReaders(const Layer& layer, const Matrix& toRoot, const Rect& damage, Rect& grown) {
    const auto* container = layerCast<ContainerLayer>(&layer);
    const bool readsItself =
        container ? layerCast<BackdropFilterLayer>(&layer) != nullptr : layer.readsBackdrop();
    if (readsItself && toRoot.mapRect(layer.backdropReach()).intersects(damage))
        grown = grown.united(toRoot.mapRect(layer.paintBounds()));
    if (!container)
        return;
    const Matrix inner = childTransform(layer) * toRoot;
    for (const auto& child : container->children())
        growByReaders(*child, inner, damage, grown);
}

}  // namespace

LayerRedraw::LayerRedraw(const Layer& layer) {
    for (ContainerLayer* p = layer.parent(); p; p = p->parent()) {
        auto* kept = layerCast<OffsetLayer>(p);
        if (kept && kept->keepsRaster()) {
            above_.push_back(Above{kept, kept->version()});
        }
    }
}

void LayerRedraw::done(const Layer& layer, const Rect& before, const Rect& after) {
    if (above_.empty()) {
        return;
    }
    std::optional<Rect> area = before.isEmpty()  ? after
                               : after.isEmpty() ? before
                                                 : before.united(after);
    Matrix toParent;
    size_t next = 0;
    for (const Layer* l = &layer; l->parent() && next < above_.size(); l = l->parent()) {
        // A filter that spreads pixels or reads those beneath changes more than the area.
        const auto* filter = layerCast<ImageFilterLayer>(l);
        if (layerCast<BackdropFilterLayer>(l) ||
            (filter && filter->filter().kind != ImageFilter::Kind::matrix)) {
            area.reset();
        }
        toParent = toParent * childTransform(*l);
        if (l->parent() == above_[next].layer) {
            above_[next].layer->noteRedrawn(
                above_[next].version, above_[next].layer->version(),
                area ? std::optional<Rect>(toParent.mapRect(*area)) : std::nullopt);
            ++next;
        }
    }
    // A kept layer that is no longer above the redrawn one does not know what changed.
    for (; next < above_.size(); ++next) {
        above_[next].layer->noteRedrawn(above_[next].version, above_[next].layer->version(),
                                        std::nullopt);
    }
}

Rect expandDamageForBackdrop(const ContainerLayer& root, Rect damage) {
    // A reader redrawn whole may reach further readers; a few rounds settle any real tree.
    for (int round = 0; round < 8 && !damage.isEmpty(); ++round) {
        Rect grown = damage;
        for (const auto& child : root.children())
            growByReaders(*child, Matrix(), damage, grown);
        if (grown == damage)
            break;
        damage = grown;
    }
    return damage;
}

namespace {

// `stats` adds up over the rasters of a frame.
void rasterOnce(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                RasterStats* stats, std::optional<QRect> deviceClip, UnderlayPass* underlay,
                CacheAllowance& allowance) {
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (deviceClip)
        p.setClipRect(*deviceClip);
    p.scale(dpr, dpr);
    RasterContext ctx(p, dpr, cache);
    std::optional<ScopedRasterReach> reach;
    if (deviceClip)
        reach.emplace(p, *deviceClip);
    if (stats)
        ctx.stats() = *stats;
    if (underlay) {
        underlay->ctx = &ctx;
        underlay->target = &target;
    }
    UnderlayPass* const outer = std::exchange(t_underlay, underlay);
    CacheAllowance* const outerAllowance = std::exchange(t_cacheAllowance, &allowance);
    root.raster(ctx);
    t_cacheAllowance = outerAllowance;
    t_underlay = outer;
    p.end();
    if (stats)
        *stats = ctx.stats();
}

// New layer caches may cover a quarter of the frame's pixels per frame.
CacheAllowance frameAllowance(const QImage& target) {
    return CacheAllowance{0.25 * double(target.width()) * target.height()};
}

// The deepest layer that holds every change since `since`, or null when nothing changed. With
// an `area` (device pixels at `dpr`), only the changes whose layers reach into it count.
const Layer* changedLayer(const ContainerLayer& root, uint64_t since,
                          const std::optional<QRect>& area = std::nullopt, double dpr = 1) {
    if (root.version() <= since)
        return nullptr;
    const Layer* at = &root;
    Matrix toDevice = Matrix::fromScale(dpr, dpr);  // `at`'s parent's coordinates
    while (const auto* c = layerCast<ContainerLayer>(at)) {
        const Matrix inner = area ? childTransform(*c) * toDevice : Matrix();
        const Layer* changed = nullptr;
        uint64_t newest = 0;
        for (const auto& child : c->children()) {
            if (child->version() <= since)
                continue;
            newest = std::max(newest, child->version());
            if (area && !inner.mapRect(child->paintBounds())
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1)
                             .intersects(*area))
                continue;
            if (changed)
                return at;
            changed = child.get();
        }
        // A container that changed itself (moved its children, children appended, a list
        // repainted around a new picture) holds a change of its own, whether before or after
        // its children changed.
        if (!changed || newest != c->version() || c->ownVersion() > since)
            return at;
        at = changed;
        toDevice = inner;
    }
    return at;
}

std::vector<const Layer*> pathTo(const Layer& layer) {
    std::vector<const Layer*> path;
    for (const Layer* l = &layer; l; l = l->parent())
        path.push_back(l);
    std::reverse(path.begin(), path.end());
    return path;
}

// Whether `path` is the way from the root to `layer`, as pathTo() finds it.
bool isPathTo(const Layer& layer, const std::vector<const Layer*>& path) {
    size_t i = path.size();
    for (const Layer* l = &layer; l; l = l->parent())
        if (i == 0 || path[--i] != l)
            return false;
    return i == 0;
}

// The underlays of the trees rastered on this thread, by root.
thread_local std::vector<std::unique_ptr<UnderlayState>> t_underlays;

UnderlayState* underlayOf(const ContainerLayer& root, bool create) {
    std::erase_if(t_underlays, [](const auto& s) { return s->root.expired(); });
    for (auto& s : t_underlays)
        if (s->root.lock().get() == &root)
            return s.get();
    std::weak_ptr<const Layer> weak = root.weak_from_this();
    if (!create || weak.expired())
        return nullptr;
    t_underlays.push_back(std::make_unique<UnderlayState>());
    t_underlays.back()->root = std::move(weak);
    return t_underlays.back().get();
}

void clearArea(QImage& target, const QRect& area) {
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(area, Qt::transparent);
}

// Whether the tree paints all of an area opaque, so that a raster there writes every pixel. The
// cover is found once for the rasters of a frame: it does not depend on the area.
class OpaqueCover {
public:
    OpaqueCover(const ContainerLayer& root, double dpr) : root_(root), dpr_(dpr) {}
    bool contains(const QRect& area) {
        if (!cover_)
            cover_ = opaqueCover(root_, QTransform::fromScale(dpr_, dpr_), 12, 4);
        return cover_->contains(area);
    }

private:
    const ContainerLayer& root_;
    const double dpr_;
    std::optional<QRect> cover_;
};

// One damage area drawn plainly, after clearing it where the tree leaves pixels unpainted.
void rasterArea(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                RasterStats* stats, const QRect& area, CacheAllowance& allowance,
                OpaqueCover& opaque) {
    if (!opaque.contains(area))
        clearArea(target, area);
    rasterOnce(root, target, dpr, cache, stats, area, nullptr, allowance);
}

// One damage area drawn with the kept underlay of `s`, when all the change in it since the
// last damage raster (`changed`) lies in one layer. Returns the area drawn.
QRect rasterUnderlaid(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                      RasterStats* stats, const QRect& damage, UnderlayState* s,
                      const Layer* changed, CacheAllowance& allowance, OpaqueCover& opaque) {
    UnderlayPass pass;
    bool use = false;
    QRect area = damage;
    if (s && target.depth() == 32) {
        if (s->dpr != dpr || s->size != target.size() || s->format != target.format())
            s->kept = false;
        s->dpr = dpr;
        s->size = target.size();
        s->format = target.format();
        const std::shared_ptr<const Layer> kept = s->layer.lock();
        // A change found further in than the kept layer keeps less beneath it, once the changes
        // have stayed there for a while; until then the kept layer serves.
        bool deeper = false;
        if (s->kept && kept && holdsBelow(kept.get(), changed)) {
            const std::shared_ptr<const Layer> settling = s->settlingIn.lock();
            const Layer* in = settling ? commonAncestor(settling.get(), changed) : changed;
            if (!holdsBelow(kept.get(), in)) {
                in = changed;
                s->settling = 0;
            }
            s->settlingIn = in->weak_from_this();
            deeper = ++s->settling >= kSettleRasters;
            if (deeper)
                changed = in;
        } else {
            s->settlingIn.reset();
            s->settling = 0;
        }
        // A change that holds the kept layer may lie beneath it: the underlay is kept anew.
        const bool spans = kept && holdsBelow(changed, kept.get());
        if (s->kept && kept && !deeper && !spans && s->pixelsAt.contains(damage) &&
            isPathTo(*kept, s->path)) {
            pass.mode = UnderlayPass::Mode::reuse;
            use = true;
        } else if (changed && changed != &root) {
            // The same layer again, outside the kept area: it moves, so keep a little more.
            if (s->kept && kept.get() == changed) {
                const int margin = int(std::ceil(8 * dpr));
                area = area.united(s->pixelsAt)
                           .adjusted(-margin, -margin, margin, margin)
                           .intersected(target.rect());
            }
            s->kept = false;
            s->settlingIn.reset();
            s->settling = 0;
            s->layer = changed->weak_from_this();
            s->path = pathTo(*changed);
            pass.mode = UnderlayPass::Mode::keep;
            use = !s->layer.expired();
        } else {
            s->kept = false;
        }
    }
    if (use) {
        pass.state = s;
        pass.area = area;
    }
    // A raster that reuses the underlay writes every pixel of the area when it reaches the
    // layer; anything drawn there before is overwritten. So does a tree that paints the whole
    // area opaque (a page's background). Looked for only where a clear is in question: the
    // search walks the whole tree, and a reuse (every frame of a looping animation) needs none.
    if ((!use || pass.mode == UnderlayPass::Mode::keep) && !opaque.contains(area))
        clearArea(target, area);
    const RasterStats before = stats ? *stats : RasterStats();
    rasterOnce(root, target, dpr, cache, stats, area, use ? &pass : nullptr, allowance);
    if (use && pass.mode == UnderlayPass::Mode::keep) {
        s->kept = pass.reached && !pass.failed;
        if (s->kept) {
            s->levels = std::move(pass.levels);
            s->pixels = std::move(pass.pixels);
            s->pixelsFormat = target.format();
            s->pixelsAt = area;
            s->uniform = pass.uniform;
            s->reused = QRect();
            s->reusesSinceKept = 0;
        }
    } else if (use) {
        if (pass.reached && !pass.failed) {
            ++s->reuses;
            s->reused = s->reused.united(area);
            // Kept from a large damage (the frame after a whole-window one), the copy would stay
            // far larger than what the changing layer needs: cut it to that, with the margin a
            // move outside it would get.
            if (++s->reusesSinceKept == 4 && !s->pixels.isNull()) {
                const int margin = int(std::ceil(8 * dpr));
                const QRect need =
                    s->reused.adjusted(-margin, -margin, margin, margin).intersected(s->pixelsAt);
                if (2 * qint64(need.width()) * need.height() <
                    qint64(s->pixelsAt.width()) * s->pixelsAt.height()) {
                    s->pixels = s->pixels.copy(need.translated(-s->pixelsAt.topLeft()));
                    s->pixelsAt = need;
                }
            }
        } else {
            // Something beneath no longer draws as it did: the area again, whole.
            s->kept = false;
            if (stats)
                *stats = before;
            rasterArea(root, target, dpr, cache, stats, area, allowance, opaque);
        }
    }
    return area;
}

// Overlapping areas drawn as one, so that no pixel is drawn twice.
std::vector<QRect> disjointAreas(const std::vector<QRect>& damage, const QRect& bounds) {
    std::vector<QRect> areas;
    for (const QRect& d : damage) {
        QRect a = d.intersected(bounds);
        if (a.isEmpty())
            continue;
        for (size_t i = 0; i < areas.size();) {
            if (areas[i].intersects(a)) {
                a = a.united(areas[i]);
                areas.erase(areas.begin() + std::ptrdiff_t(i));
                i = 0;
            } else {
                ++i;
            }
        }
        areas.push_back(a);
    }
    return areas;
}

}  // namespace

QRect rasterizeDamage(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                      RasterStats* stats, QRect damage) {
    return rasterizeDamage(root, target, dpr, cache, stats, std::vector<QRect>{damage});
}

QRect rasterizeDamage(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                      RasterStats* stats, const std::vector<QRect>& damage) {
    if (stats)
        *stats = {};
    const std::vector<QRect> areas = disjointAreas(damage, target.rect());
    if (areas.empty())
        return {};
    const RasterFrame frame;
    CacheAllowance allowance = frameAllowance(target);
    OpaqueCover opaque(root, dpr);
    UnderlayState* s = underlayOf(root, true);
    const uint64_t since = s ? s->rasteredAt : 0;
    // The underlay serves one area: alone, the whole change; among several, the one whose
    // change lies in the kept layer, else the largest. The others are drawn plainly.
    size_t underlaid = 0;
    std::vector<const Layer*> changed(areas.size());
    if (areas.size() == 1) {
        changed[0] = changedLayer(root, since);
    } else {
        const std::shared_ptr<const Layer> kept = s ? s->layer.lock() : nullptr;
        auto pixels = [](const QRect& r) { return qint64(r.width()) * r.height(); };
        bool found = false;
        for (size_t i = 0; i < areas.size(); ++i) {
            changed[i] = changedLayer(root, since, areas[i], dpr);
            if (found)
                continue;
            if (kept && changed[i] == kept.get()) {
                underlaid = i;
                found = true;
            } else if (pixels(areas[i]) > pixels(areas[underlaid])) {
                underlaid = i;
            }
        }
    }
    QRect drawn;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (i == underlaid) {
            drawn = drawn.united(rasterUnderlaid(root, target, dpr, cache, stats, areas[i], s,
                                                 changed[i], allowance, opaque));
        } else {
            rasterArea(root, target, dpr, cache, stats, areas[i], allowance, opaque);
            drawn = drawn.united(areas[i]);
        }
    }
    if (s)
        s->rasteredAt = root.version();
    if (cache)
        cache->trim();
    return drawn;
}

int underlayReuses(const ContainerLayer& root) {
    const UnderlayState* s = underlayOf(root, false);
    return s ? s->reuses : 0;
}

qsizetype underlayBytes(const ContainerLayer& root) {
    const UnderlayState* s = underlayOf(root, false);
    return s ? s->pixels.sizeInBytes() : 0;
}

void rasterizeTree(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                   RasterStats* stats, std::optional<QRect> deviceClip) {
    const RasterFrame frame;
    CacheAllowance allowance = frameAllowance(target);
    if (stats)
        *stats = {};
    rasterOnce(root, target, dpr, cache, stats, deviceClip, nullptr, allowance);
    // What changed before a whole raster is drawn: the next damage raster looks for less.
    if (UnderlayState* s = deviceClip ? nullptr : underlayOf(root, true))
        s->rasteredAt = root.version();
    if (cache)
        cache->trim();
}

}  // namespace engine
