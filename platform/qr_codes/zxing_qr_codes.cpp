// Reads the QR codes in an image file and draws texts as a row of QR codes into a PNG; Qt handles
// the image files and ZXing the codes. Both directions work on 8-bit grayscale pixels and report
// failure by throwing QrImageError. The define stands before the ZXing headers because they look
// at it when they are included.
#define ZX_USE_UTF8 1

#include "platform/qr_codes.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace platform {

std::vector<std::string> readQrCodes(const std::string& imagePath) {
    QImageReader reader(QString::fromStdString(imagePath));
    reader.setAutoTransform(true);  // photos keep their orientation
    QImage image = reader.read();
    if (image.isNull())
        throw QrImageError("the image cannot be read: " + reader.errorString().toStdString());
    // The view below points into these pixels without copying them, so the image must stay alive
    // and unchanged until the codes are read. QImage pads its rows to four bytes, which is why the
    // row length is passed as well: 301 pixels take 304 bytes.
    image = image.convertToFormat(QImage::Format_Grayscale8);

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(image.bytesPerLine()));
    std::vector<std::string> texts;
    // An image without a valid code gives an empty list, not an error.
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            texts.push_back(result.text());
    }
    return texts;
}

void writeQrCodesPng(const std::vector<std::string>& texts, const std::string& path, int side,
                     int width, int height) {
    const int count = static_cast<int>(texts.size());
    // The gap is also the white border that a reader needs, as the writer's own margin is set to 0
    // below. Two codes of side 300 have gaps of 37, so the canvas is at least 2 * 300 + 3 * 37 =
    // 711 wide and 374 high.
    const int gap = side / 8;
    QImage canvas(std::max(width, count * side + (count + 1) * gap),
                  std::max(height, side + 2 * gap), QImage::Format_Grayscale8);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    for (int i = 0; i < count; ++i) {
        ZXing::BitMatrix matrix;
        try {
            // A requested size of 0 by 0 gives one matrix cell per module; the scaling is done
            // when the code is drawn.
            matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                         .setMargin(0)
                         .setEncoding(ZXing::CharacterSet::UTF8)
                         .encode(texts[static_cast<size_t>(i)], 0, 0);
        } catch (const std::exception& e) {
            throw QrImageError(std::string("the text does not fit a QR code: ") + e.what());
        }
        QImage code(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
        for (int y = 0; y < matrix.height(); ++y) {
            uchar* line = code.scanLine(y);
            for (int x = 0; x < matrix.width(); ++x)
                line[x] = matrix.get(x, y) ? 0 : 255;
        }
        // Whole pixels per module keep the code crisp; it sits centred in its square.
        const int drawn = std::max(1, side / matrix.width()) * matrix.width();
        // For a side of 300 and a matrix of 29, each module takes 10 pixels, so 290 are drawn and
        // the code moves in by 5.
        const int left = gap + i * (side + gap) + (side - drawn) / 2;
        const int top = (canvas.height() - drawn) / 2;
        painter.drawImage(QRect(left, top, drawn, drawn), code);
    }
    // The painter has to let go of the canvas before it is saved.
    painter.end();
    if (!canvas.save(QString::fromStdString(path), "PNG"))
        throw QrImageError("the image cannot be written: " + path);
}

}  // namespace platform
