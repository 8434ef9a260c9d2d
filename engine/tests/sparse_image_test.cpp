// A kept picture that is mostly clear, drawn by its painted runs: Qt's draw, byte for byte.
#include "engine/painting/sparse_image.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <cstdint>
#include <functional>
#include <random>

#include "engine/painting/raster.h"

namespace engine {
namespace {

// A page under the picture: opaque and translucent pixels, so that every blend shows.
QImage page(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t a = (x / 16 + y / 16) % 3 == 0 ? random() % 256 : 255;
            line[x] = qPremultiply(
                qRgba(int(random() % 256), int(random() % 256), int(random() % 256), int(a)));
        }
    }
    return img;
}

// A ring's picture: a thin anti-aliased circle in a large clear box, with a dot of solid paint
// and a translucent patch, so that clear, opaque and translucent source pixels all occur.
QImage ring() {
    QImage img(180, 170, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 120, 40, 230), 2.5));
    p.drawEllipse(QPointF(90, 85), 80.3, 79.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 90, 200));
    p.drawEllipse(QPointF(30, 40), 6, 6);
    p.setBrush(QColor(250, 250, 250, 60));
    p.drawRect(QRectF(100.5, 120.25, 30, 9));
    return img;
}

TEST(SparseImageTest, AMostlyClearPictureIsQtsDrawByteForByte) {
    const QImage picture = ring();
    const QImage background = page(QSize(240, 220));
    struct Case {
        const char* name;
        QPoint at;
        double opacity;
        std::function<void(QPainter&)> clip;
    };
    const Case cases[] = {
        {"whole, opaque", {20, 15}, 1, nullptr},
        {"faded a little", {20, 15}, 0.999, nullptr},
        {"faded by half", {21, 14}, 0.5, nullptr},
        {"faded as a glow", {20, 15}, 0.157, nullptr},
        {"faded a lot", {20, 15}, 0.118, nullptr},
        {"faded to nearly nothing", {20, 15}, 0.004, nullptr},
        {"partly off the target", {-30, 90}, 0.8, nullptr},
        {"under a damage area", {20, 15}, 1, [](QPainter& p) { p.setClipRect(60, 40, 90, 70); }},
        {"under two areas",
         {20, 15},
         0.6,
         [](QPainter& p) { p.setClipRegion(QRegion(10, 10, 70, 50) + QRegion(120, 130, 90, 60)); }},
        {"under a rounded clip",
         {20, 15},
         1,
         [](QPainter& p) {
             QPainterPath path;
             path.addRoundedRect(QRectF(30.5, 20, 150, 140), 24, 24);
             p.setClipPath(path);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QImage expected = background;
        {
            QPainter p(&expected);
            if (k.clip)
                k.clip(p);
            p.setOpacity(k.opacity);
            p.drawImage(k.at, picture);
        }
        // The first draw of a picture only notes it; the second draws it by its runs.
        for (int draw = 0; draw < 2; ++draw) {
            QImage actual = background;
            const int before = sparseImagesDrawn();
            {
                QPainter p(&actual);
                if (k.clip)
                    k.clip(p);
                RasterContext ctx(p, 1.0);
                ctx.drawDeviceImage(picture, k.at, k.opacity);
            }
            EXPECT_EQ(actual, expected) << "draw " << draw;
            if (draw == 1 && !k.clip) {
                EXPECT_EQ(sparseImagesDrawn(), before + 1);
            }
        }
        // Each filler, where it runs here.
        for (SparseFiller filler : {SparseFiller::Portable, SparseFiller::Avx2}) {
            if (!sparseFillerRuns(filler) || k.clip)
                continue;
            QImage actual = background;
            ASSERT_TRUE(drawSparseImageWith(filler, actual, QRegion(actual.rect()), picture, k.at,
                                            k.opacity));
            EXPECT_EQ(actual, expected) << "filler " << int(filler);
        }
    }
}

// A picture mostly painted, or one too small to pay, is left to Qt.
TEST(SparseImageTest, OnlyLargeMostlyClearPicturesAreDrawnByRuns) {
    QImage dense(120, 120, QImage::Format_ARGB32_Premultiplied);
    dense.fill(QColor(10, 20, 30, 200));
    QImage small = ring().scaled(40, 40);
    const QImage sparse = ring();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(drawsSparse(dense));
        EXPECT_FALSE(drawsSparse(small));
    }
    EXPECT_FALSE(drawsSparse(sparse));
    EXPECT_TRUE(drawsSparse(sparse));
    // A picture changed is another picture.
    QImage changed = sparse;
    changed.setPixel(0, 0, 0xff102030u);
    EXPECT_FALSE(drawsSparse(changed));
}

}  // namespace
}  // namespace engine
