// qr_codes.h for the program: ZXing is mapped only when a picked image is first read for codes.
#include "platform/lazy_module.h"
#include "platform/qr_codes.h"
#include "platform/qr_codes/module.h"

namespace platform {
namespace {

// The cast is unchecked: Entry must be the type module.h pairs with the symbol, such as
// ReadQrCodesEntry with kReadQrCodesSymbol.
template <typename Entry>
Entry entry(const char* symbol) {
    static const std::filesystem::path module = besideProgram(kQrCodesModule);
    try {
        return reinterpret_cast<Entry>(moduleEntry(module, symbol));
    } catch (const std::runtime_error& e) {
        // A module that fails to load reaches callers as the one error type qr_codes.h promises.
        throw QrImageError(std::string("QR codes cannot be read here: ") + e.what());
    }
}

}  // namespace

std::vector<std::string> readQrCodes(const std::string& imagePath) {
    auto read = entry<ReadQrCodesEntry>(kReadQrCodesSymbol);
    std::vector<std::string> texts;
    std::string error;
    // The module fills texts and error, both owned here; on false, error holds its message and is
    // thrown on this side.
    if (!read(&imagePath, &texts, &error))
        throw QrImageError(error);
    return texts;
}

void writeQrCodesPng(const std::vector<std::string>& texts, const std::string& path, int side,
                     int width, int height) {
    auto write = entry<WriteQrCodesPngEntry>(kWriteQrCodesPngSymbol);
    std::string error;
    if (!write(&texts, &path, side, width, height, &error))
        throw QrImageError(error);
}

}  // namespace platform
