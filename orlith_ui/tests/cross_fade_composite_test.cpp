/*
 * Checks that laying an old image over a live frame blends the two linearly, as old × a + live ×
 * (1 - a). Both images are flat, so one inner pixel of the painted result stands for the whole.
 */
#include "orlith_ui/detail/cross_fade_composite.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orlith::detail {
namespace {

QImage filled(QColor c, QSize size = {8, 8}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}

QColor blend(QColor live, QColor old, double a) {
    QImage frame = filled(live);
    QImage scratch;
    {
        // The painter must finish before the frame is read, hence the inner scope.
        QPainter p(&frame);
        paintCrossFadeOverlay(p, QRectF(0, 0, 8, 8), filled(old), a, scratch);
    }
    return frame.pixelColor(4, 4);
}

void expectNear(QColor actual, QColor expected) {
    EXPECT_LE(std::abs(actual.red() - expected.red()), 2) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.green() - expected.green()), 2) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), 2) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.alpha() - expected.alpha()), 2);
}

TEST(CrossFadeCompositeTest, BlendsOldOverNewLinearly) {
    const QColor live(200, 40, 0), old(0, 60, 240);
    expectNear(blend(live, old, 1.0), old);
    expectNear(blend(live, old, 0.0), live);
    expectNear(blend(live, old, 0.5), QColor(100, 50, 120));
    // Red is 200 × 0.75 + 0 × 0.25 = 150, and green 40 × 0.75 + 60 × 0.25 = 45.
    expectNear(blend(live, old, 0.25), QColor(150, 45, 60));
    // Translucent content fades its coverage linearly too.
    expectNear(blend(QColor(0, 0, 0, 0), old, 0.5), QColor(0, 60, 240, 128));
}

}  // namespace
}  // namespace orlith::detail
