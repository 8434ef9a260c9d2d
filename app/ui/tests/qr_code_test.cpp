// Renders the QR view inside a 400 x 400 tester and reads the picture back with ZXing, so the
// checks cover what a scanner would see as well as the layout. Each view test pumps a page first,
// then renders it or queries its tree, since both work on the pumped view. The last test needs no
// tester and compares painters directly. The macro has to precede the ZXing include, because it
// makes text() return a UTF-8 std::string.
#define ZX_USE_UTF8 1

#include "app/ui/qr_code.h"

#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include <QImage>

#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"

namespace velquin {
namespace {

using engine::make;

ZXing::Result decode(const QImage& frame) {
    const QImage gray = frame.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // ImageView only borrows the pixels, so gray must outlive this call. The stride is passed
    // because QImage pads rows to 4 bytes: a 270-pixel row takes 272.
    return ZXing::ReadBarcode(
        ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                         static_cast<int>(gray.bytesPerLine())),
        hints);
}

// The view on a grey page, in a slot of the given width.
engine::ViewPtr onPage(engine::ViewPtr view, double slot) {
    // The inner Center lets the view stay smaller than its slot, as with a 216 square in 400.
    return make<engine::ColoredBox>(QColor(120, 120, 120),
                                    make<engine::Center>(make<engine::SizedBox>(
                                        slot, std::nullopt, make<engine::Center>(view))));
}

TEST(QrCodeViewTest, TheRenderedSymbolDecodesAndTheSemanticsNameItsText) {
    engine::ViewTester t({400, 400});
    const QString text = "https://velquin.example/pay?order=8812&amount=12.00";
    t.pumpView(onPage(make<QrCodeView>(text, 216), 400));
    const ZXing::Result read = decode(t.render());
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(QString::fromStdString(read.text()), text);
    EXPECT_EQ(read.ecLevel(), "M");
    const auto paint = t.findByType<engine::CustomPaint>();
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_EQ(t.globalRect(paint[0]).size(), engine::Size(216, 216));
    ASSERT_NE(t.semantics()->findByLabel(text), nullptr);
    EXPECT_TRUE(t.semantics()->findByLabel(text)->config.isImage);
}

TEST(QrCodeViewTest, ALogoRaisesTheLevelOnAPlateOfSixteenPercent) {
    engine::ViewTester t({400, 400});
    const QString text = "velquin://grant/5b1f0c2e";
    const auto logo =
        make<engine::SizedBox>(100, 100, make<engine::ColoredBox>(QColor(20, 90, 200)));
    t.pumpView(onPage(make<QrCodeView>(text, 216, logo), 400));
    const ZXing::Result read = decode(t.render());
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(QString::fromStdString(read.text()), text);
    EXPECT_EQ(read.ecLevel(), "H");
    const auto boxes = t.findByType<engine::CustomPaint>();
    ASSERT_EQ(boxes.size(), 2u);  // the square and the plate
    // 216 * 0.16 = 34.56 pixels; the tolerance absorbs rounding.
    EXPECT_NEAR(t.globalRect(boxes[1]).width(), 216 * 0.16, 0.01);
    // The logo is scaled down into the plate's padding.
    const auto logoBox = t.findByType<engine::ColoredBox>();
    ASSERT_FALSE(logoBox.empty());
    // The grey page is a ColoredBox too, so the last match is taken as the logo. Its 100 pixels
    // must shrink to at most 34.56 - 8 = 26.56.
    EXPECT_LE(t.globalRect(logoBox.back()).width(), 216 * 0.16 - 8 + 0.01);
}

TEST(QrCodeViewTest, ANarrowSlotShrinksTheSquare) {
    engine::ViewTester t({400, 400});
    t.pumpView(onPage(make<QrCodeView>("https://velquin.example/i/ABCD", 216), 120));
    const auto paint = t.findByType<engine::CustomPaint>();
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_EQ(t.globalRect(paint[0]).size(), engine::Size(120, 120));
    // Still a readable code, quiet zone included.
    EXPECT_TRUE(decode(t.render()).isValid());
}

TEST(QrCodeViewTest, ATooLongTextShowsAsSelectableText) {
    engine::ViewTester t({400, 400});
    // Level M holds at most 2331 such bytes, so 2400 cannot be encoded.
    const QString text(2400, QLatin1Char('a'));
    t.pumpView(onPage(make<QrCodeView>(text, 216), 400));
    EXPECT_EQ(t.findByType<engine::CustomPaint>().size(), 0u);
    EXPECT_EQ(t.findByType<engine::SelectableText>().size(), 1u);
}

TEST(QrPainterTest, RepaintsOnlyForAnotherMatrix) {
    auto m = std::make_shared<const QrMatrix>(*QrMatrix::encode("A"));
    auto same = std::make_shared<const QrMatrix>(*QrMatrix::encode("A"));
    EXPECT_FALSE(QrPainter(m).shouldRepaint(QrPainter(m)));
    // Equal content in a separate object still repaints: the pointer decides, not the modules.
    EXPECT_TRUE(QrPainter(m).shouldRepaint(QrPainter(same)));
}

}  // namespace
}  // namespace velquin
