#pragma once
// The entries of the QR code module (module.cpp), opened by lazy_qr_codes.cpp: the program maps
// ZXing only when a picked image is first read for codes.

#include <string>
#include <vector>

namespace platform {

// The module's file, beside the program.
inline constexpr const char* kQrCodesModule = "libvelquin_qr_codes.so";

// readQrCodes(*path) into *texts, or false with QrImageError's message in *error (no exception
// crosses the module's edge).
using ReadQrCodesEntry = bool (*)(const std::string* path, std::vector<std::string>* texts,
                                  std::string* error);
inline constexpr const char* kReadQrCodesSymbol = "velquin_read_qr_codes";

// writeQrCodesPng(*texts, *path, side, width, height), or false with the message in *error.
using WriteQrCodesPngEntry = bool (*)(const std::vector<std::string>* texts,
                                      const std::string* path, int side, int width, int height,
                                      std::string* error);
inline constexpr const char* kWriteQrCodesPngSymbol = "velquin_write_qr_codes_png";

}  // namespace platform
