// Our display list: a Picture is an immutable list of drawing operations with their bounds,
// recorded by a Canvas and replayed by the rasteriser under any transform.
#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "engine/painting/paint.h"

namespace engine {

class Paragraph;
class Picture;
using PicturePtr = std::shared_ptr<const Picture>;

namespace op {
struct Save {};
struct SaveLayer {
    std::optional<Rect> bounds;
    Paint paint;
};
struct Restore {};
struct Transform {
    Matrix matrix;  // pre-multiplied onto the current transform
};
struct ClipRect {
    Rect rect;
    bool antiAlias;
};
struct ClipRRect {
    RRect rrect;
    bool antiAlias;
};
struct ClipPath {
    Path path;
    bool antiAlias;
};
struct DrawColor {
    Color color;
    BlendMode mode;
};
struct DrawRect {
    Rect rect;
    Paint paint;
};
struct DrawRRect {
    RRect rrect;
    Paint paint;
};
struct DrawRSuperellipse {
    RSuperellipse shape;
    Paint paint;
};
struct DrawDRRect {
    RRect outer, inner;
    Paint paint;
};
struct DrawOval {
    Rect rect;
    Paint paint;
};
struct DrawLine {
    Offset p1, p2;
    Paint paint;
};
struct DrawPath {
    Path path;
    Paint paint;
};
struct DrawImage {
    QImage image;
    Rect src, dst;
    Paint paint;
};
struct DrawParagraph {
    std::shared_ptr<const Paragraph> paragraph;
    Offset offset;
};
struct DrawShadow {
    Path path;
    Color color;
    double elevation;
};
struct DrawPicture {
    PicturePtr picture;
};
}  // namespace op

using DrawOp =
    std::variant<op::Save, op::SaveLayer, op::Restore, op::Transform, op::ClipRect, op::ClipRRect,
                 op::ClipPath, op::DrawColor, op::DrawRect, op::DrawRRect, op::DrawRSuperellipse,
                 op::DrawDRRect, op::DrawOval, op::DrawLine, op::DrawPath, op::DrawImage,
                 op::DrawParagraph, op::DrawShadow, op::DrawPicture>;

class Picture {
public:
    Picture(std::vector<DrawOp> ops, Rect bounds) : ops_(std::move(ops)), bounds_(bounds) {}
    // Its list's storage goes to the next recording on this thread.
    ~Picture();
    Picture(const Picture&) = default;
    Picture(Picture&&) = default;
    Picture& operator=(const Picture&) = default;
    Picture& operator=(Picture&&) = default;
    const std::vector<DrawOp>& ops() const { return ops_; }
    // Conservative bounds of everything drawn, in the recording's coordinates.
    const Rect& bounds() const { return bounds_; }
    bool empty() const { return ops_.empty(); }

private:
    std::vector<DrawOp> ops_;
    Rect bounds_;
};

// Records drawing calls into a Picture. Tracks the transform and clip only to compute bounds.
class Canvas {
public:
    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = default;
    Canvas(Canvas&&) = default;
    Canvas& operator=(const Canvas&) = default;
    Canvas& operator=(Canvas&&) = default;
    void save();
    void saveLayer(std::optional<Rect> bounds, const Paint& paint);
    void restore();
    int saveCount() const { return int(states_.size()); }
    void restoreToCount(int count);

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void transform(const Matrix& m);
    Matrix currentTransform() const { return states_.back().matrix; }

    void clipRect(const Rect& r, bool antiAlias = true);
    void clipRRect(const RRect& r, bool antiAlias = true);
    void clipPath(const Path& p, bool antiAlias = true);

    void drawColor(Color c, BlendMode mode = QPainter::CompositionMode_SourceOver);
    void drawPaint(const Paint& p);
    void drawRect(const Rect& r, const Paint& p);
    void drawRRect(const RRect& r, const Paint& p);
    void drawDRRect(const RRect& outer, const RRect& inner, const Paint& p);
    // A fill or a stroke centred on the outline; solid fills and strokes are drawn from
    // cached corner tiles where the transform keeps the shape axis-aligned.
    void drawRSuperellipse(const RSuperellipse& shape, const Paint& p);
    void drawCircle(Offset c, double radius, const Paint& p);
    void drawOval(const Rect& r, const Paint& p);
    void drawLine(Offset a, Offset b, const Paint& p);
    void drawPath(const Path& path, const Paint& p);
    void drawImage(const QImage& image, Offset at, const Paint& p = {});
    void drawImageRect(const QImage& image, const Rect& src, const Rect& dst, const Paint& p = {});
    void drawParagraph(std::shared_ptr<const Paragraph> paragraph, Offset at);
    // A material-style shadow under `path` at `elevation` logical pixels.
    void drawShadow(const Path& path, Color color, double elevation);
    void drawPicture(const PicturePtr& picture);

    PicturePtr endRecording();
    bool empty() const { return ops_.empty(); }

private:
    struct State {
        Matrix matrix;
        std::optional<Rect> clip;  // in recording coordinates
    };
    void grow(Rect local, const Paint* p);
    std::vector<DrawOp> ops_;
    std::vector<State> states_;
    Rect bounds_;
};

}  // namespace engine
