// A kept layer's picture that is mostly clear (a ring, half a ring, a badge in a large box) is
// drawn again every frame something beneath it moves. Qt blends every pixel of its box; this
// reads only the rows' painted runs, found once for each picture.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

namespace engine {

// Draws `source` with its top left at `at` onto `target` within `clip` (device pixels), source
// over, faded by `opacity` as QPainter::drawImage does under that painter opacity, pixel for
// pixel. Both images are ARGB32 premultiplied at a device pixel ratio of 1. Returns false,
// drawing nothing, where that does not apply or does not pay: a picture seen for the first
// time (it may be drawn once only), or one mostly painted.
bool drawSparseImage(QImage& target, const QRegion& clip, const QImage& source, QPoint at,
                     double opacity);

// The ways of blending the runs, which draw the same pixels bit for bit: one pixel a step, or
// eight with AVX2. drawSparseImage takes the widest that runs here.
enum class SparseFiller { Portable, Avx2 };
bool sparseFillerRuns(SparseFiller filler);
bool drawSparseImageWith(SparseFiller filler, QImage& target, const QRegion& clip,
                         const QImage& source, QPoint at, double opacity);

// Whether drawSparseImage would draw `source` by its runs: it has been seen before and is
// mostly clear. Cheap, so that a caller can ask before working out its clip.
bool drawsSparse(const QImage& source);

// How many images this thread has drawn by their runs.
int sparseImagesDrawn();

}  // namespace engine
