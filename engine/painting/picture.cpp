/*
 * Records drawing calls as a flat list of operations and, alongside it, works out how far the
 * drawing reaches. Each draw appends its operation, then passes a local rectangle to grow(), which
 * maps it through the current matrix, cuts it to the current clip and joins it to the bounds. The
 * matrix and clip sit on a state stack that moves in step with the recorded saves and restores.
 * endRecording() closes open saves and hands list and bounds to a Picture, whose destructor offers
 * the list's storage to later recordings on its thread.
 */
#include "engine/painting/picture.h"

#include "engine/painting/paragraph.h"

namespace engine {

namespace {

// The storage of the operation lists of pictures gone on this thread. A picture recorded again
// every frame (an animation's) takes that of the one it replaces rather than growing a new list,
// which copies every operation at each step (an operation's move may throw, so the vector
// copies). A few lists of moderate size, so that little is held.
constexpr size_t kSpareLists = 4;
constexpr size_t kSpareOps = 128;

// A plain bool needs no destructor, so it can still be read after t_spareLists is destroyed; test
// it before touching the lists.
thread_local bool t_spareListsGone = false;
struct SpareLists {
    std::vector<std::vector<DrawOp>> lists;
    ~SpareLists() { t_spareListsGone = true; }
};
thread_local SpareLists t_spareLists;

std::vector<DrawOp> takeSpareList() {
    std::vector<DrawOp> ops;
    if (!t_spareListsGone && !t_spareLists.lists.empty()) {
        ops = std::move(t_spareLists.lists.back());
        t_spareLists.lists.pop_back();
    }
    return ops;
}

// Clearing comes first, so images, paths and paragraphs held by the operations are let go even
// when the storage is kept.
void giveSpareList(std::vector<DrawOp>& ops) {
    ops.clear();
    // Pictures that outlive the thread's lists (statics) just free theirs.
    if (t_spareListsGone || ops.capacity() == 0 || ops.capacity() > kSpareOps ||
        t_spareLists.lists.size() >= kSpareLists)
        return;
    t_spareLists.lists.push_back(std::move(ops));
}

}  // namespace

Picture::~Picture() {
    giveSpareList(ops_);
}

Canvas::Canvas() : ops_(takeSpareList()) {
    // This base state is never popped, so states_.back() is valid in every call.
    states_.push_back({});
}

Canvas::~Canvas() {
    giveSpareList(ops_);
}

void Canvas::save() {
    ops_.push_back(op::Save{});
    states_.push_back(states_.back());
}

void Canvas::saveLayer(std::optional<Rect> bounds, const Paint& paint) {
    ops_.push_back(op::SaveLayer{bounds, paint});
    states_.push_back(states_.back());
}

void Canvas::restore() {
    // A restore without a matching save records nothing, which keeps the operations balanced.
    if (states_.size() <= 1)
        return;
    ops_.push_back(op::Restore{});
    states_.pop_back();
}

void Canvas::restoreToCount(int count) {
    while (int(states_.size()) > std::max(1, count))
        restore();
}

void Canvas::translate(double dx, double dy) {
    transform(Matrix::fromTranslate(dx, dy));
}
void Canvas::scale(double sx, double sy) {
    transform(Matrix::fromScale(sx, sy));
}
void Canvas::rotate(double radians) {
    Matrix m;
    m.rotateRadians(radians);
    transform(m);
}

void Canvas::transform(const Matrix& m) {
    if (m.isIdentity())
        return;
    // Merge consecutive transforms: replay cost is per op.
    if (!ops_.empty()) {
        if (auto* t = std::get_if<op::Transform>(&ops_.back())) {
            // The newer matrix goes on the left so that it acts on points first: after
            // translate(10, 0) and scale(2, 2), x = 3 becomes 6, then 16. Only an immediately
            // preceding transform is merged, since any operation between the two depends on the
            // earlier one.
            t->matrix = m * t->matrix;
            states_.back().matrix = m * states_.back().matrix;
            return;
        }
    }
    ops_.push_back(op::Transform{m});
    states_.back().matrix = m * states_.back().matrix;
}

void Canvas::clipRect(const Rect& r, bool aa) {
    ops_.push_back(op::ClipRect{r, aa});
    // The clip is tracked as an upright box in recording coordinates, so under a rotation it may
    // be larger than the real clip.
    Rect dev = states_.back().matrix.mapRect(r);
    auto& c = states_.back().clip;
    c = c ? c->intersected(dev) : dev;
}

void Canvas::clipRRect(const RRect& r, bool aa) {
    if (r.isRect())
        return clipRect(r.rect, aa);
    ops_.push_back(op::ClipRRect{r, aa});
    Rect dev = states_.back().matrix.mapRect(r.rect);
    auto& c = states_.back().clip;
    c = c ? c->intersected(dev) : dev;
}

void Canvas::clipPath(const Path& p, bool aa) {
    ops_.push_back(op::ClipPath{p, aa});
    Rect dev = states_.back().matrix.mapRect(p.boundingRect());
    auto& c = states_.back().clip;
    c = c ? c->intersected(dev) : dev;
}

// Padding is added in local units, before mapping, so it scales with the transform. A stroke 4
// wide with blur sigma 2 pads 4 / 2 + 1 + 6 = 9 on each side.
void Canvas::grow(Rect local, const Paint* p) {
    if (p) {
        double pad = 0;
        if (p->style == PaintingStyle::stroke)
            pad += std::max(1.0, p->strokeWidth) / 2 + 1;
        pad += p->maskBlurSigma * 3;
        local.adjust(-pad, -pad, pad, pad);
    }
    Rect dev = states_.back().matrix.mapRect(local);
    if (states_.back().clip)
        dev = dev.intersected(*states_.back().clip);
    bounds_ = bounds_.isEmpty() ? dev : bounds_.united(dev);
}

void Canvas::drawColor(Color c, BlendMode mode) {
    ops_.push_back(op::DrawColor{c, mode});
    // Covers the clip, or everything when unclipped.
    bounds_ =
        states_.back().clip ? bounds_.united(*states_.back().clip) : Rect(-1e6, -1e6, 2e6, 2e6);
}

void Canvas::drawPaint(const Paint& p) {
    Rect all = states_.back().clip ? *states_.back().clip : Rect(-1e6, -1e6, 2e6, 2e6);
    bool ok;
    Matrix inv = states_.back().matrix.inverted(&ok);
    // drawRect() maps its rectangle through the matrix again, so the area is first taken back to
    // local coordinates: a clip 100 wide under scale 2 is recorded as 50.
    drawRect(ok ? inv.mapRect(all) : all, p);
}

void Canvas::drawRect(const Rect& r, const Paint& p) {
    ops_.push_back(op::DrawRect{r, p});
    grow(r, &p);
}

void Canvas::drawRRect(const RRect& r, const Paint& p) {
    ops_.push_back(op::DrawRRect{r, p});
    grow(r.rect, &p);
}

void Canvas::drawRSuperellipse(const RSuperellipse& shape, const Paint& p) {
    ops_.push_back(op::DrawRSuperellipse{shape, p});
    grow(shape.rect, &p);
}

void Canvas::drawDRRect(const RRect& outer, const RRect& inner, const Paint& p) {
    ops_.push_back(op::DrawDRRect{outer, inner, p});
    grow(outer.rect, &p);
}

void Canvas::drawCircle(Offset c, double radius, const Paint& p) {
    drawOval(Rect(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), p);
}

void Canvas::drawOval(const Rect& r, const Paint& p) {
    ops_.push_back(op::DrawOval{r, p});
    grow(r, &p);
}

void Canvas::drawLine(Offset a, Offset b, const Paint& p) {
    ops_.push_back(op::DrawLine{a, b, p});
    // Replay strokes a line whatever its paint's style, so the bounds must include the stroke's
    // width too.
    Paint s = p;
    s.style = PaintingStyle::stroke;
    grow(Rect(a, b).normalized(), &s);
}

void Canvas::drawPath(const Path& path, const Paint& p) {
    ops_.push_back(op::DrawPath{path, p});
    grow(path.boundingRect(), &p);
}

void Canvas::drawImage(const QImage& image, Offset at, const Paint& p) {
    // The source is in image pixels, the destination in logical units: 200 pixels at a ratio of 2
    // draw 100 wide.
    Rect src(0, 0, image.width(), image.height());
    double dpr = image.devicePixelRatio();
    drawImageRect(image, src, Rect(at, Size(image.width() / dpr, image.height() / dpr)), p);
}

void Canvas::drawImageRect(const QImage& image, const Rect& src, const Rect& dst, const Paint& p) {
    ops_.push_back(op::DrawImage{image, src, dst, p});
    grow(dst, nullptr);
}

void Canvas::drawParagraph(std::shared_ptr<const Paragraph> paragraph, Offset at) {
    // The size is read now, so the paragraph must already be laid out, and before the pointer is
    // moved into the operation.
    Rect r(at, Size(paragraph->width(), paragraph->height()));
    // Glyphs may overhang their advance (italics, accents); pad a little.
    r.adjust(-4, -4, 4, 4);
    ops_.push_back(op::DrawParagraph{std::move(paragraph), at});
    grow(r, nullptr);
}

void Canvas::drawShadow(const Path& path, Color color, double elevation) {
    ops_.push_back(op::DrawShadow{path, color, elevation});
    Rect r = path.boundingRect();
    // Replay blurs with a sigma of half the elevation and shifts down by a third of it. At
    // elevation 6 that reaches about 9 plus 2 below the path, within the 20 allowed there.
    double pad = elevation * 2 + 2;
    grow(r.adjusted(-pad, -pad, pad, pad + elevation), nullptr);
}

void Canvas::drawPicture(const PicturePtr& picture) {
    if (!picture || picture->empty())
        return;
    ops_.push_back(op::DrawPicture{picture});
    grow(picture->bounds(), nullptr);
}

PicturePtr Canvas::endRecording() {
    restoreToCount(1);
    // A short recording in a spare list's storage keeps a list of its own size, and gives the
    // storage back: the picture may be kept for long.
    if (ops_.capacity() > 2 * ops_.size() + 8) {
        std::vector<DrawOp> own;
        own.reserve(ops_.size());
        for (DrawOp& o : ops_)
            own.push_back(std::move(o));
        giveSpareList(ops_);
        ops_ = std::move(own);
    }
    auto pic = std::make_shared<Picture>(std::move(ops_), bounds_);
    ops_ = {};
    bounds_ = {};
    // Closing the saves leaves any transform or clip set on the base state, so a fresh one is
    // needed before the canvas records again.
    states_.assign(1, {});
    return pic;
}

}  // namespace engine
