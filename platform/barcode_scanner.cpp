/*
 * Turns scanner errors into messages, publishes state changes, and implements a fake scanner whose
 * starts, failures and detections are triggered by hand. Each fake operation copies the state,
 * edits the copy and hands it to setState.
 */
#include "platform/barcode_scanner.h"

namespace platform {

namespace {

// Details follow a colon only when present, as in "unsupported: no camera".
std::string describe(const ScannerError& error) {
    std::string word;
    switch (error.code) {
        case ScannerErrorCode::permissionDenied:
            word = "permission denied";
            break;
        case ScannerErrorCode::unsupported:
            word = "unsupported";
            break;
        case ScannerErrorCode::other:
            word = "camera error";
            break;
    }
    return error.details.empty() ? word : word + ": " + error.details;
}

}  // namespace

// The message reads error_, not the moved-from parameter; this relies on error_ being declared
// before message_.
ScannerException::ScannerException(ScannerError error)
    : error_(std::move(error)), message_(describe(error_)) {}

// An equal state is not published. The new one is stored first, so listeners see it through
// state() too.
void BarcodeScanner::setState(ScannerState state) {
    if (state == state_)
        return;
    state_ = std::move(state);
    stateChanges_.publish(state_);
}

base::Task<void> FakeBarcodeScanner::start() {
    ++starts;
    ScannerState s = state();
    s.starting = true;
    s.error.reset();
    setState(s);
    if (holdStart) {
        held_.emplace();
        // Waits on a copy, because releaseStart empties held_ before completing.
        auto wait = *held_;
        co_await wait;
    }
    // Read afresh, as the state may have changed during the wait.
    s = state();
    s.starting = false;
    if (startError) {
        s.running = false;
        s.error = startError;
        s.torch = TorchState::unavailable;
        setState(s);
        throw ScannerException(*startError);
    }
    s.running = true;
    s.torch = torchWhenRunning;
    setState(s);
}

void FakeBarcodeScanner::releaseStart() {
    if (held_) {
        auto done = *held_;
        held_.reset();
        done.complete();
    }
}

base::Task<void> FakeBarcodeScanner::pause() {
    ++pauses;
    if (failPause)
        throw ScannerException({ScannerErrorCode::other, "pause failed"});
    ScannerState s = state();
    s.running = false;
    setState(s);
    co_return;
}

base::Task<void> FakeBarcodeScanner::stop() {
    ++stops;
    ScannerState s = state();
    s.running = false;
    s.starting = false;
    setState(s);
    co_return;
}

base::Task<void> FakeBarcodeScanner::toggleTorch() {
    ScannerState s = state();
    // An unavailable torch matches neither branch, so nothing is published.
    if (s.torch == TorchState::off)
        s.torch = TorchState::on;
    else if (s.torch == TorchState::on || s.torch == TorchState::automatic)
        s.torch = TorchState::off;
    setState(s);
    co_return;
}

void FakeBarcodeScanner::detect(std::optional<std::string> text) {
    // Without a text, the capture still holds one entry, an empty optional.
    detections().publish(BarcodeCapture{{std::move(text)}});
}

void FakeBarcodeScanner::failDetection(std::string message) {
    detectionErrors().publish(message);
}

}  // namespace platform
