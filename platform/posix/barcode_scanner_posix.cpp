#include "platform/barcode_scanner.h"

namespace platform {

namespace {

// No camera stack here: every start ends in `unsupported`, which the page shows as
// "Camera unavailable".
class UnsupportedBarcodeScanner final : public BarcodeScanner {
public:
    base::Task<void> start() override {
        ScannerState s;
        s.error = ScannerError{ScannerErrorCode::unsupported, "no camera support on this system"};
        setState(s);
        if (s.error)
            throw ScannerException(*s.error);
        co_return;
    }
    base::Task<void> pause() override { co_return; }
    base::Task<void> stop() override { co_return; }
    base::Task<void> toggleTorch() override { co_return; }
};

}  // namespace

std::unique_ptr<BarcodeScanner> createBarcodeScanner() {
    return std::make_unique<UnsupportedBarcodeScanner>();
}

}  // namespace platform
