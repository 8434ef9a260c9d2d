// The scan page on a fake scanner, in each of the states worth looking at.

#include <memory>

#include "app/pages/dev/page_shots.h"
#include "app/pages/scan.h"
#include "platform/barcode_scanner.h"

namespace {

using platform::ScannerErrorCode;

// Keeps the fake's listener alive with the scanner.
struct ShotScanner {
    std::shared_ptr<platform::FakeBarcodeScanner> scanner =
        std::make_shared<platform::FakeBarcodeScanner>();
    base::Subscription onRunning;
};

const velquin::dev::PageShotRegistration scanShot(
    {"scan",
     {"running", "permission-denied", "unsupported", "invalid"},
     [](const std::string& state) -> engine::ViewPtr {
         static ShotScanner shot;
         auto& scanner = *shot.scanner;
         if (state == "permission-denied")
             scanner.startError = platform::ScannerError{ScannerErrorCode::permissionDenied, ""};
         else if (state == "unsupported")
             scanner.startError = platform::ScannerError{ScannerErrorCode::unsupported, ""};
         if (state == "invalid") {
             shot.onRunning =
                 scanner.stateChanges().listen([&scanner](const platform::ScannerState& s) {
                     if (s.running)
                         scanner.detect(std::string("https://example.com/not-a-sign-in-code"));
                 });
         }
         return engine::make<velquin::ScanPage>(shot.scanner);
     }});

}  // namespace
