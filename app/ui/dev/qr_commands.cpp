// velquin-dev commands of the app's own QR codes: encode a text and say which symbol it became,
// and read back the text of a code in an image.

#include <QImage>
#include <ostream>
#include <string>
#include <vector>

#include "app/ui/qr_matrix.h"
#include "platform/qr_codes.h"
#include "tools/velquin-dev/command.h"

namespace {

using namespace velquin;

// 12 pixels per module with a white margin of 4 modules, as the promotion sheet saves it.
bool writePng(const QrMatrix& m, const std::string& path) {
    constexpr int kModule = 12;
    // The 8 is the margin of 4 modules on both sides: a symbol of 21 modules gives (21 + 8) × 12 =
    // 348 pixels.
    const int side = (m.size() + 8) * kModule;
    QImage image(side, side, QImage::Format_Grayscale8);
    // White first, so the loops need to paint just the dark modules and the margin needs no code.
    image.fill(255);
    for (int r = 0; r < m.size(); ++r)
        for (int c = 0; c < m.size(); ++c)
            if (m.dark(r, c))
                for (int y = 0; y < kModule; ++y) {
                    // At one byte per pixel the byte offset equals the pixel column: module (0, 0)
                    // covers bytes 48 to 59 in rows 48 to 59.
                    uchar* line = image.scanLine((r + 4) * kModule + y);
                    std::fill_n(line + (c + 4) * kModule, kModule, uchar{0});
                }
    return image.save(QString::fromStdString(path), "PNG");
}

}  // namespace

VELQUIN_DEV_COMMAND(qr, "qr TEXT [--high] [--png FILE]   encode a text as the app's QR code") {
    std::string text;
    std::string png;
    bool high = false;
    bool haveText = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--high") {
            high = true;
        } else if (args[i] == "--png" && i + 1 < args.size()) {
            // Steps over the file name as well, so the next turn does not take it for the text.
            png = args[++i];
        } else if (!haveText) {
            text = args[i];
            haveText = true;
        } else {
            // A second free argument clears the flag, which leads to the same usage message and
            // code 2 as a missing text.
            haveText = false;
            break;
        }
    }
    if (!haveText) {
        ctx.err << "usage: qr TEXT [--high] [--png FILE]\n";
        return 2;
    }
    const std::optional<QrMatrix> m = QrMatrix::encode(text, high);
    if (!m) {
        ctx.out << "too long\n";
        return 1;
    }
    ctx.out << "version " << m->version() << " mask " << m->mask() << " size " << m->size()
            << " level " << (high ? "H" : "M") << "\n";
    // The symbol's line is already printed here, so a failed write still reports the encoding and
    // then ends with 1.
    if (!png.empty() && !writePng(*m, png)) {
        ctx.err << "qr: cannot write " << png << "\n";
        return 1;
    }
    return 0;
}

VELQUIN_DEV_COMMAND_NAMED(qr_decode, "qr-decode",
                          "qr-decode FILE   the text of each QR code in an image") {
    if (args.size() != 1) {
        ctx.err << "usage: qr-decode FILE\n";
        return 2;
    }
    // Two failures end with 1 but differ in their message: an empty list means no code was found,
    // while a QrImageError brings its own reason.
    try {
        const std::vector<std::string> texts = platform::readQrCodes(args[0]);
        if (texts.empty()) {
            ctx.err << "qr-decode: no QR code in " << args[0] << "\n";
            return 1;
        }
        for (const std::string& t : texts)
            ctx.out << t << "\n";
        return 0;
    } catch (const platform::QrImageError& e) {
        ctx.err << "qr-decode: " << e.what() << "\n";
        return 1;
    }
}
