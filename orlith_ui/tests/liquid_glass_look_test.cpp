// What the captured glass looks like: a page of every kind of pane over a busy backdrop, in
// light and dark, ultra and standard, against pictures of the same page kept beside the test.
// VELQUIN_WRITE_GLASS_LOOKS=1 writes those pictures instead of comparing.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/tests/glass_scene.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

constexpr engine::Size kPage{480, 320};

// Rows of colour with hard lines, discs and a soft band: sharp edges and smooth runs alike.
class Backdrop final : public engine::CustomPainter {
public:
    void paint(engine::Canvas& c, engine::Size size) const override {
        for (int i = 0; i * 24 < size.height(); ++i) {
            const double y = i * 24;
            c.drawRect(engine::Rect(0, y, size.width(), 24),
                       engine::Paint::fill(QColor::fromHsv((i * 47) % 360, 150, 235)));
            c.drawRect(engine::Rect(0, y + 20, size.width(), 2),
                       engine::Paint::fill(QColor(20, 20, 30)));
            for (int k = 0; k < 8; ++k) {
                const double x = 30 + k * 60 + (i % 2) * 25;
                engine::Path disc;
                disc.addEllipse(QPointF(x, y + 10), 6.5, 6.5);
                c.drawPath(disc, engine::Paint::fill(QColor::fromHsv((k * 83) % 360, 220, 120)));
            }
        }
        engine::Paint band;
        band.shader = engine::Shader::linear(
            {0, 0}, {size.width(), 0},
            {QColor(255, 255, 255, 0), QColor(255, 255, 255, 200), QColor(0, 0, 0, 120)});
        c.drawRect(engine::Rect(0, 150, size.width(), 40), band);
    }
    bool shouldRepaint(const engine::CustomPainter&) const override { return false; }
};

ViewPtr page(const ColorScheme& scheme, LiquidGlassQuality quality) {
    using testing::glassPane;
    return testing::glassScene(
        kPage, quality, make<engine::CustomPaint>(std::make_shared<Backdrop>(), nullptr, kPage),
        {glassPane(LiquidGlassStyle::pill(scheme), 12, 10, 456, 44),
         glassPane(LiquidGlassStyle::regular(scheme), 24, 70, 110, 40),
         // Off the pixel grid, as a pane in motion is.
         glassPane(LiquidGlassStyle::regular(scheme), 150.5, 70.25, 110, 40),
         glassPane(LiquidGlassStyle::banner(scheme), 24, 130, 250, 64, BorderRadius::all(22)),
         glassPane(LiquidGlassStyle::menu(scheme), 296, 120, 160, 150, BorderRadius::all(18),
                   menuShadows(scheme)),
         glassPane(LiquidGlassStyle::pill(scheme), 120, 262, 240, 48)});
}

struct Difference {
    int most = 0;     // the largest difference of one channel
    double mean = 0;  // over every channel of every pixel
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int diffs[4] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))};
            int most = 0;
            for (int v : diffs) {
                sum += v;
                most = std::max(most, v);
            }
            d.most = std::max(d.most, most);
        }
    }
    d.mean = sum / (4.0 * a.width() * a.height());
    return d;
}

TEST(GlassLookTest, EveryKindOfPaneLooksAsItsKeptPicture) {
    testing::ensureQtApp();
    const std::string dir = std::string(VELQUIN_SOURCE_DIR) + "/orlith_ui/tests/fixtures/";
    const bool write = std::getenv("VELQUIN_WRITE_GLASS_LOOKS") != nullptr;
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (LiquidGlassQuality quality :
             {LiquidGlassQuality::ultra, LiquidGlassQuality::standard}) {
            const std::string name =
                std::string("glass-") + (brightness == Brightness::light ? "light" : "dark") + "-" +
                (quality == LiquidGlassQuality::ultra ? "ultra" : "standard") + ".png";
            SCOPED_TRACE(name);
            const ColorSchemePtr scheme =
                seededColorScheme(brightness, Color::fromArgb32(0xFF3366FF));
            engine::ViewTester tester(kPage, 1.0);
            tester.pumpView(page(*scheme, quality));
            const QImage shot =
                tester.render().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (write) {
                ASSERT_TRUE(shot.save(QString::fromStdString(dir + name)));
                continue;
            }
            const QImage kept = QImage(QString::fromStdString(dir + name))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(kept.size(), shot.size());
            const Difference d = compare(shot, kept);
            // Rounding may move a channel by a step or two; nothing more moves.
            EXPECT_LE(d.most, 2);
            EXPECT_LE(d.mean, 0.02);
        }
    }
}

}  // namespace
}  // namespace orlith
