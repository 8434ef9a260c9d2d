// The QR code module: the ZXing halves of qr_codes.h behind C entries. Everything but the entries
// is hidden, so the module's own calls never land in the program's loader of the same names.
#include "platform/qr_codes/module.h"

#include <exception>

#include "platform/qr_codes.h"

extern "C" __attribute__((visibility("default"))) bool velquin_read_qr_codes(
    const std::string* path, std::vector<std::string>* texts, std::string* error) {
    try {
        *texts = platform::readQrCodes(*path);
        return true;
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}

extern "C" __attribute__((visibility("default"))) bool velquin_write_qr_codes_png(
    const std::vector<std::string>* texts, const std::string* path, int side, int width, int height,
    std::string* error) {
    try {
        platform::writeQrCodesPng(*texts, *path, side, width, height);
        return true;
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}
