// The engine's own filler for an image drawn turned (a swaying character, every frame): bilinear
// samples taken where Qt takes them, with 8-bit weights and Qt's source-over arithmetic, but only
// where the picture is not transparent. Qt samples every pixel of the turned quad with gathers
// (about 8 ns a pixel on a loaded core, the picture out of the caches by each frame); this one
// reads only the rows' painted spans, asks for their memory a few rows ahead, and draws the
// connection page's character in about two thirds of Qt's time one pixel a step; where the CPU
// has AVX2 it takes eight pixels a step, with about a third of the instructions.
#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

namespace engine {

// Draws the device pixels `area` of `target` (ARGB32 premultiplied) with `source` (ARGB32
// premultiplied, its edge pixels all transparent), sampled bilinearly at each pixel's centre
// mapped by `toSource` into source pixels, faded by `alpha` (1..255) over what is there. `area`
// must lie inside the target. Returns false, drawing nothing, when the formats do not allow.
bool drawTurnedImage(QImage& target, const QRect& area, const QImage& source,
                     const QTransform& toSource, int alpha);

// The ways of filling, all of which draw the same pixels bit for bit: portable integer steps
// over the whole area; one pixel a step over the rows' painted spans (with SSE2 where the build
// has it); eight pixels a step with AVX2. drawTurnedImage takes the widest that runs here.
enum class TurnedFiller { Portable, Sse2, Avx2 };

// Whether this build and this CPU have `filler`.
bool turnedFillerRuns(TurnedFiller filler);

// drawTurnedImage with the given filler; false, drawing nothing, also where it does not run.
bool drawTurnedImageWith(TurnedFiller filler, QImage& target, const QRect& area,
                         const QImage& source, const QTransform& toSource, int alpha);

// How many turned images this thread has drawn with the engine's own filler.
int turnedImagesDrawn();

}  // namespace engine
