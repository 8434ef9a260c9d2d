#pragma once
// QR codes in image files: the decoder that reads a picked image, and a writer that draws
// codes into a PNG (tests and developer tools make their images with it). Blocking; call
// from a worker.

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The file is missing or is no image this system can read.
class QrImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of every QR code in the image, in the decoder's order; empty when it holds none.
// Other barcode formats are not looked for. Throws QrImageError.
std::vector<std::string> readQrCodes(const std::string& imagePath);

// Draws one QR code per text, side by side on white, each `side` pixels square with a quiet
// zone, into a PNG of at least `width` x `height` pixels. Throws QrImageError when a text
// does not fit a code or the file cannot be written.
void writeQrCodesPng(const std::vector<std::string>& texts, const std::string& path, int side = 400,
                     int width = 0, int height = 0);

}  // namespace platform
