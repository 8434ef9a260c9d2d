#pragma once
// A camera barcode scanner: a controller with start, pause, stop and a torch toggle, its state,
// and the codes it detects. It reads QR codes only, from the back camera, and reports a code
// once while it stays in view. Linux has no camera stack among our dependencies, so its scanner
// answers every start with `unsupported`.

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/completer.h"
#include "base/stream.h"
#include "base/task.h"

namespace platform {

enum class TorchState { off, on, automatic, unavailable };

enum class ScannerErrorCode { permissionDenied, unsupported, other };

struct ScannerError {
    ScannerErrorCode code = ScannerErrorCode::other;
    std::string details;
    bool operator==(const ScannerError&) const = default;
};

// What a failed start or pause throws.
class ScannerException final : public std::exception {
public:
    explicit ScannerException(ScannerError error);
    const char* what() const noexcept override { return message_.c_str(); }
    const ScannerError& error() const { return error_; }

private:
    ScannerError error_;
    std::string message_;
};

struct ScannerState {
    bool starting = false;
    bool running = false;
    TorchState torch = TorchState::unavailable;
    std::optional<ScannerError> error;
    bool operator==(const ScannerState&) const = default;
};

// One detection: the raw texts of the codes seen together (none for a code without text).
struct BarcodeCapture {
    std::vector<std::optional<std::string>> rawValues;
};

class BarcodeScanner {
public:
    virtual ~BarcodeScanner() = default;

    // Throws ScannerException; the error also shows in the state.
    virtual base::Task<void> start() = 0;
    virtual base::Task<void> pause() = 0;
    virtual base::Task<void> stop() = 0;
    virtual base::Task<void> toggleTorch() = 0;

    const ScannerState& state() const { return state_; }
    base::Stream<ScannerState>& stateChanges() { return stateChanges_; }
    base::Stream<BarcodeCapture>& detections() { return detections_; }
    // Failures of the detection itself; scanning goes on.
    base::Stream<std::string>& detectionErrors() { return detectionErrors_; }

protected:
    void setState(ScannerState state);

private:
    ScannerState state_;
    base::Stream<ScannerState> stateChanges_;
    base::Stream<BarcodeCapture> detections_;
    base::Stream<std::string> detectionErrors_;
};

// This system's scanner.
std::unique_ptr<BarcodeScanner> createBarcodeScanner();

// For tests and the dev shots: a scanner driven by hand.
class FakeBarcodeScanner final : public BarcodeScanner {
public:
    base::Task<void> start() override;
    base::Task<void> pause() override;
    base::Task<void> stop() override;
    base::Task<void> toggleTorch() override;

    // Makes the next starts wait for releaseStart().
    bool holdStart = false;
    void releaseStart();
    // The error the next starts fail with (none: they succeed).
    std::optional<ScannerError> startError;
    bool failPause = false;
    TorchState torchWhenRunning = TorchState::off;

    void detect(std::optional<std::string> text);
    void failDetection(std::string message);
    // Puts the scanner in a state directly (the dev shots).
    void show(ScannerState state) { setState(std::move(state)); }

    int starts = 0;
    int pauses = 0;
    int stops = 0;

private:
    std::optional<base::Completer<void>> held_;
};

}  // namespace platform
