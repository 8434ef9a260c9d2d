/*
 * Drives two scanners on a virtual loop. The one this system creates must fail its start as
 * unsupported and keep that error in its state. The fake can hold its start open, which lets the
 * test look at the state before and after the start completes.
 */
#include "platform/barcode_scanner.h"

#include <gtest/gtest.h>

#include "base/virtual_loop.h"

namespace platform {
namespace {

TEST(BarcodeScannerTest, ThisSystemHasNoCameraAndSaysSo) {
    base::VirtualLoop loop;
    auto scanner = createBarcodeScanner();
    std::vector<ScannerState> seen;
    auto sub = scanner->stateChanges().listen([&](const ScannerState& s) { seen.push_back(s); });
    try {
        loop.run(scanner->start());
        FAIL() << "the start succeeded";
    } catch (const ScannerException& e) {
        EXPECT_EQ(e.error().code, ScannerErrorCode::unsupported);
    }
    ASSERT_TRUE(scanner->state().error);
    EXPECT_EQ(scanner->state().error->code, ScannerErrorCode::unsupported);
    EXPECT_FALSE(scanner->state().running);
    EXPECT_EQ(scanner->state().torch, TorchState::unavailable);
    // The failed start announces one state change in all, with no separate one for `starting`.
    EXPECT_EQ(seen.size(), 1u);
    // The other operations are harmless without a camera.
    loop.run(scanner->pause());
    loop.run(scanner->stop());
    loop.run(scanner->toggleTorch());
}

TEST(BarcodeScannerTest, TheFakeHoldsItsStartAndReportsTheTorch) {
    base::VirtualLoop loop;
    FakeBarcodeScanner scanner;
    scanner.holdStart = true;
    auto start = scanner.start();
    // Carries the start as far as its hold, so the task is unfinished while the state already says
    // `starting`.
    loop.runUntilIdle();
    EXPECT_TRUE(scanner.state().starting);
    EXPECT_FALSE(start.done());
    scanner.releaseStart();
    loop.run(start);
    EXPECT_TRUE(scanner.state().running);
    EXPECT_EQ(scanner.state().torch, TorchState::off);
    loop.run(scanner.toggleTorch());
    EXPECT_EQ(scanner.state().torch, TorchState::on);
    loop.run(scanner.pause());
    EXPECT_FALSE(scanner.state().running);
}

}  // namespace
}  // namespace platform
