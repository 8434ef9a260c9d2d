/*
 * Checks the raster decoder and the AppImage view on pictures painted here in plain colours. The
 * fixture points the asset root at a temporary directory with a red 512×256 WebP and a blue 64×64
 * PNG, so a shown colour tells which asset was drawn. One test calls the decoder directly. The
 * others mount views, where a picture not decoded yet shows only after settle() has run the loop
 * and pumped frames.
 */
#include "app/ui/app_image.h"

#include <QBuffer>
#include <QTemporaryDir>

#include "app/views/simple/tests/page_fixture.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using engine::make;

QImage solid(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class AppImageTest : public testing::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // The cache is not part of the fixture: a picture left by an earlier test could show at
        // once where none is expected yet.
        clearAppImageCache();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(solid(512, 256, Qt::red).save(dir.filePath("mark.webp"), "WEBP"));
        ASSERT_TRUE(solid(64, 64, Qt::blue).save(dir.filePath("small.png"), "PNG"));
        setAppAssetsRoot(dir.path());
    }
    void TearDown() override { setAppAssetsRoot(std::nullopt); }
    // Alternates the two because a finished decode needs the loop to deliver it and then a frame
    // to show it.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            tester.loop().runUntilIdle();
            tester.pump();
        }
    }
    engine::Element* picture() { return tester.find(tester.findByType<engine::RawImage>()); }
    QColor shownColour() {
        auto* e = picture();
        return e ? static_cast<const engine::RawImage&>(e->view()).image.pixelColor(0, 0)
                 : QColor();
    }
    QTemporaryDir dir;
};

TEST_F(AppImageTest, DecodesAtTheTargetWidthAndNeverUpscales) {
    const ImageSource wide = ImageSource::data("bytes", encoded(solid(100, 50, Qt::green), "PNG"));
    struct Case {
        ImageSource source;
        int width;
        // The height to reach, 0 for none. The 100×50 picture at width 20 is only 10 high, so a
        // cover height of 20 takes 20 × 100 / 50 = 40 wide; 80 would take 160 and stops at 100.
        int coverHeight;
        QSize size;
    } cases[] = {
        {ImageSource::asset("mark.webp"), 88, 0, {88, 44}},
        {ImageSource::file(dir.filePath("small.png")), 200, 0, {64, 64}},
        {wide, 50, 0, {50, 25}},
        {wide, 50, 10, {50, 25}},   // the width covers the height already
        {wide, 20, 20, {40, 20}},   // wider, to reach the height it covers
        {wide, 20, 80, {100, 50}},  // but never above its own size
        {ImageSource::data("broken", QByteArray("not a picture")), 50, 0, {}},
        {ImageSource::asset("missing.png"), 50, 20, {}},
    };
    for (const Case& c : cases) {
        const QImage image = decodeRasterSource(c.source, c.width, c.coverHeight);
        // A null QImage has size 0×0 but a default QSize is −1×−1, so a failed decode is mapped to
        // the latter to match its case.
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.size)
            << c.source.path.toStdString() << " " << c.width << " " << c.coverHeight;
    }
}

TEST_F(AppImageTest, ShowsTheDecodeAndKeepsTheOldPictureWhileANewOneDecodes) {
    show(make<AppImage>(ImageSource::asset("mark.webp"), 88));
    EXPECT_EQ(picture(), nullptr);  // decoding on a worker
    settle();
    ASSERT_NE(picture(), nullptr);
    EXPECT_EQ(rectOf(picture()).size(), engine::Size(88, 44));
    EXPECT_GT(shownColour().red(), 240);  // lossy WebP

    show(make<AppImage>(ImageSource::asset("small.png"), 88));
    // Read before settle(), while the blue picture is still being decoded.
    EXPECT_GT(shownColour().red(), 240);  // lossy WebP
    settle();
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    EXPECT_LT(shownColour().red(), 10);
}

TEST_F(AppImageTest, APrecachedPictureShowsAtOnceAndAFailedOneShowsTheFallback) {
    auto task = precacheAppImage(ImageSource::asset("mark.webp"), 120);
    EXPECT_EQ(tester.loop().run(task).width(), 120);
    // Same source and width as the precache, so no settle() is needed before the picture is there.
    show(make<AppImage>(ImageSource::asset("mark.webp"), 120));
    EXPECT_NE(picture(), nullptr);

    AppImage::Options o;
    o.fallback = make<engine::Text>("no picture");
    show(make<AppImage>(ImageSource::asset("missing.webp"), 40, o));
    settle();
    EXPECT_EQ(picture(), nullptr);
    EXPECT_FALSE(tester.findByText("no picture").empty());
}

}  // namespace
}  // namespace velquin
