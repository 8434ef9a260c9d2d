// Scaled images: the engine's own filler for opaque ones pixel for pixel against its definition,
// and Qt's smooth draw kept on the calling thread.
#include "engine/painting/resample.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/painting/inline_image.h"

namespace engine {
namespace {

// Where a target pixel samples along one axis: its centre mapped back into the source, in
// 1/64 pixel, clamped to the source pixels [first, last]; and how much of it the image covers,
// in 1/256.
struct Sample {
    int index, weight, coverage;
};
Sample sampleAt(int pixel, double start, double end, double scale, double sourceStart, int first,
                int last) {
    const double u = sourceStart + (pixel + 0.5 - start) * scale - 0.5;
    const auto f = static_cast<long long>(std::floor(u * 64));
    int index = int(f >> 6), weight = int(f & 63);
    if (index < first || index >= last) {
        index = std::clamp(index, first, last);
        weight = 0;
    }
    const double covered =
        std::clamp(std::min(pixel + 1.0, end) - std::max(double(pixel), start), 0.0, 1.0);
    return {index, weight, int(std::lround(covered * 256))};
}

uint32_t lerp(uint32_t a, uint32_t b, int w, int steps, int bits) {
    uint32_t r = 0;
    for (int c = 0; c < 32; c += 8) {
        const uint32_t x = (a >> c) & 0xff, y = (b >> c) & 0xff;
        r |= ((x * uint32_t(steps - w) + y * uint32_t(w) + uint32_t(steps / 2)) >> bits) << c;
    }
    return r;
}

// The filler's definition, one pixel at a time: rows blended first, then columns, each rounded
// to a level; the sample faded by the alpha (in 1/256) and by its coverage over the target.
void resampleByDefinition(QImage& target, const QRect& area, const QImage& source,
                          const QRectF& sourceRect, const QRectF& deviceRect, int alpha) {
    const QRect pixels = sourceRect.toAlignedRect().intersected(source.rect());
    const double sx = sourceRect.width() / deviceRect.width();
    const double sy = sourceRect.height() / deviceRect.height();
    const int a256 = alpha + (alpha >> 7);
    auto px = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(source.constScanLine(y))[x];
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const Sample r = sampleAt(y, deviceRect.top(), deviceRect.bottom(), sy, sourceRect.top(),
                                  pixels.top(), pixels.bottom());
        const int below = std::min(r.index + 1, source.height() - 1);
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const Sample c = sampleAt(x, deviceRect.left(), deviceRect.right(), sx,
                                      sourceRect.left(), pixels.left(), pixels.right());
            const int right = std::min(c.index + 1, source.width() - 1);
            const uint32_t left = lerp(px(c.index, r.index), px(c.index, below), r.weight, 64, 6);
            const uint32_t next = lerp(px(right, r.index), px(right, below), r.weight, 64, 6);
            const uint32_t sample = lerp(left, next, c.weight, 64, 6) | 0xff000000u;
            const int coverage = r.coverage < 256 ? c.coverage * r.coverage >> 8 : c.coverage;
            const int a = a256 * coverage >> 8;
            if (a > 0)
                out[x] = a < 256 ? lerp(out[x], sample, a, 256, 8) : sample;
        }
    }
}

QImage noise(QSize size, QImage::Format format, unsigned seed) {
    QImage img(size, format);
    std::mt19937 random(seed);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = uint32_t(random()) | 0xff000000u;
    }
    return img;
}

// Every path of the filler — eight adjacent samples read at once, samples picked out of
// sixteen pixels, gathered samples, the partly covered edges — lands on the definition's bytes.
TEST(ResampleTest, TheFillerDrawsItsDefinitionByteForByte) {
    if (!canResampleOpaque())
        GTEST_SKIP() << "no AVX2 on this machine";
    const QImage source = noise(QSize(300, 200), QImage::Format_RGB32, 1);
    const QRectF whole(0, 0, 300, 200);
    struct Case {
        const char* name;
        QRectF sourceRect, deviceRect;
        QRect area;  // empty: the target pixels the device rect touches
        int alpha;
        QImage::Format format;
    };
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const Case cases[] = {
        {"receding a little", whole, QRectF(1.83, 1.26, 298.2, 198.7), {}, 255, argb},
        {"receding a little, faded", whole, QRectF(3.03, 2.5, 297.4, 198.3), {}, 250, argb},
        {"growing a little", whole, QRectF(-0.6, 0.4, 301.9, 201.2), {}, 255, argb},
        {"one to one between pixels", whole, QRectF(4.5, 3.25, 300, 200), {}, 88, argb},
        {"shrunk by a third", whole, QRectF(10.3, 5.7, 200.4, 133.1), {}, 255, argb},
        {"doubled", QRectF(20.5, 10.25, 140, 95), QRectF(0.5, 0.5, 280, 190), {}, 179, argb},
        {"shrunk past a half", whole, QRectF(7.1, 6.6, 110.3, 73.9), {}, 255, argb},
        {"a band of rows from an odd column", whole, QRectF(1.83, 1.26, 298.2, 198.7),
         QRect(5, 40, 287, 33), 135, argb},
        {"clipped past both ends of a row", whole, QRectF(-20.4, 2.1, 330.9, 195.5),
         QRect(0, 0, 290, 200), 255, QImage::Format_RGB32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QRect area = k.area.isEmpty()
                               ? k.deviceRect.toAlignedRect().intersected(QRect(0, 0, 300, 200))
                               : k.area;
        QImage got = noise(QSize(300, 200), k.format, 2);
        QImage want = got.copy();
        ASSERT_TRUE(resampleOpaque(got, area, source, k.sourceRect, k.deviceRect, k.alpha));
        resampleByDefinition(want, area, source, k.sourceRect, k.deviceRect, k.alpha);
        int differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                differing += got.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// A picture stretched over many rows (a shadow's piece) is Qt's own smooth draw byte for byte,
// and no other thread is woken for it.
TEST(InlineImageTest, AStretchedImageIsQtsDrawWithoutWakingAnotherThread) {
    auto othersSwitches = [] {
        rusage process{}, thread{};
        ::getrusage(RUSAGE_SELF, &process);
        ::getrusage(RUSAGE_THREAD, &thread);
        return process.ru_nvcsw - thread.ru_nvcsw;
    };
    QImage small(14, 18, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qPremultiply(qRgba(x * 18, y * 14, 90, (x * y * 9) % 256)));
    const QImage page = noise(QSize(320, 420), QImage::Format_RGB32, 3);
    struct Case {
        const char* name;
        const QImage& image;
        QRectF target, source;
        QTransform transform;
        double opacity;
        std::optional<QRect> clip;
    };
    const Case cases[] = {
        {"a piece stretched tall",
         small,
         QRectF(0, 0, 40, 260),
         QRectF(1.4, 0.6, 3.2, 16.5),
         {},
         1,
         {}},
        {"ninety-six rows", small, QRectF(2, 0, 180, 96), QRectF(0, 0, 14, 18), {}, 1, {}},
        {"ninety-five rows", small, QRectF(2, 0, 180, 95), QRectF(0, 0, 14, 18), {}, 1, {}},
        {"scaled and moved between pixels",
         small,
         QRectF(3.3, 2.6, 50, 200),
         QRectF(0, 0, 14, 18),
         QTransform::fromTranslate(10.25, 7.5).scale(1.25, 1.1),
         0.7,
         {}},
        {"a page shrunk, under a clip",
         page,
         QRectF(5.5, 4.25, 230, 290),
         QRectF(0, 0, 320, 420),
         {},
         1,
         QRect(20, 30, 150, 200)},
    };
    // Every inline draw comes before Qt's own: a pool thread Qt woke for its draw may still be
    // going back to sleep during the next draw and would be counted against it.
    long woken = 0;
    auto draw = [&](const Case& k, bool inline_) {
        QImage img = noise(QSize(260, 320), QImage::Format_ARGB32_Premultiplied, 4);
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(k.opacity);
        if (k.clip)
            p.setClipRect(*k.clip);
        p.setTransform(k.transform);
        const long before = othersSwitches();
        if (inline_)
            drawImageInline(p, k.target, k.image, k.source);
        else
            p.drawImage(k.target, k.image, k.source);
        p.end();
        if (inline_)
            woken += othersSwitches() - before;
        return img;
    };
    std::vector<QImage> inlined;
    for (const Case& k : cases)
        inlined.push_back(draw(k, true));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(inlined[i] == draw(cases[i], false));
    }
    EXPECT_EQ(woken, 0);
}

}  // namespace
}  // namespace engine
