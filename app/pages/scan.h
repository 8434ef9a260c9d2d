#pragma once
// The scan page: a full-screen camera page that reads one sign-in QR code and closes with it.
// The camera preview sits under a dimmed veil with a clear scan window, a running border and
// beam inside it, a hint under it, a close button, an album button and a torch button.
//
// What the camera reads goes only through PlatformQrPayload::tryParse and is handed back to
// the opener; it is never logged, since it carries the scan secret. An album result is only
// returned, never opened here.

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/common/platform_account_records.h"
#include "base/completer.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"
#include "engine/foundation/listenable.h"
#include "engine/views/framework.h"
#include "engine/views/platform_events.h"
#include "platform/barcode_scanner.h"

namespace velquin {

// Nothing (closed), a payload from the camera, or the profile link of an album image.
using ScanResult = std::variant<std::monostate, PlatformQrPayload, QString>;

// The page's three boxes in page coordinates.
struct ScanLayout {
    QRectF window;  // the square scan window
    QRectF hint;
    QRectF torch;  // 64 x 64
    bool torchBeside = false;
};

// The torch goes beside the window only when that gives a strictly larger window.
ScanLayout scanLayout(QSizeF page, QMarginsF insets, double hintHeight);

// The largest of 28, 24, 20, 16, 8, 4 that is at most a third of the side, else 0.
double scanCornerRadius(double side);

// How long a code that is no sign-in code keeps its hint.
inline constexpr base::Millis kScanInvalidHint{2000};
// The scan effect's full turn.
inline constexpr base::Millis kScanEffectPeriod{4800};

// The page's camera logic, apart from its views: starting and releasing the camera, reading
// detections, the invalid-code hint, the album pick and the app's lifecycle.
class ScanSession {
public:
    struct Host {
        // The page is still mounted.
        std::function<bool()> shown;
        // Its route is the topmost one (no dialog or page above it).
        std::function<bool()> topmost;
        // Pops the page's route with the result.
        std::function<void(ScanResult)> pop;
        // Picks an image and reads its profile link; nothing when there was none or the pick
        // failed (the host shows the failure).
        std::function<base::Task<std::optional<QString>>()> pickFromAlbum;
        // Opens the app's page of the system settings, where there is one.
        std::function<void()> openAppSettings;
    };

    ScanSession(platform::BarcodeScanner& scanner, Host host);
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // The page's route has fully arrived: the first start.
    void routeSettled();
    // Starts the camera unless released, not settled, or already starting or running.
    void start();
    // Closes the page with the result once, and only while it is topmost.
    void leave(ScanResult result = {});
    // The back action while the camera starts or runs: releases it and answers whether the
    // route may pop (false when a leave is already under way).
    base::Task<bool> handlePop();
    // Whether the back action must go through handlePop (the camera is starting or running).
    bool guardsPop() const;
    void pickFromAlbum();
    void openSettings();
    void toggleTorch();
    void lifecycleChanged(engine::AppLifecycleState state);

    const platform::ScannerState& scannerState() const { return scanner_->state(); }
    // Told of every scanner state change (the view's rebuilds and the effect).
    base::Stream<platform::ScannerState>& scannerChanges() { return scanner_->stateChanges(); }
    const std::shared_ptr<engine::ValueNotifier<bool>>& invalidHint() const { return invalidHint_; }
    bool released() const { return released_; }
    bool keepPreview() const { return keepPreview_; }
    bool picking() const { return picking_; }
    bool settled() const { return settled_; }
    // The scan effect runs only with animations allowed and the camera running.
    bool effectRuns(bool disableAnimations) const;
    // The black cover over the preview: until the camera delivers, and while it is stopped.
    bool coverOpaque() const;

private:
    base::Task<void> startTask();
    base::Task<void> leaveTask(ScanResult result);
    base::Task<void> release();
    base::Task<void> pickTask();
    void handleCapture(const platform::BarcodeCapture& capture);
    void showInvalidHint();
    bool shown() const { return host_.shown && host_.shown(); }
    bool topmost() const { return host_.topmost && host_.topmost(); }

    platform::BarcodeScanner* scanner_;
    Host host_;
    std::shared_ptr<engine::ValueNotifier<bool>> invalidHint_;
    base::Timer hintTimer_;
    base::Subscription detections_;
    base::Subscription detectErrors_;
    std::optional<base::Completer<void>> pendingStart_;
    bool settled_ = false;
    bool released_ = false;
    bool keepPreview_ = false;
    bool picking_ = false;
    bool openedSettings_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The scan page. `scanner` serves tests and the dev shots; without one the page makes this
// system's scanner.
class ScanPage final : public engine::StatefulView {
public:
    using PickFromAlbum = std::function<base::Task<std::optional<QString>>()>;
    using OnResult = std::function<void(const ScanResult&)>;
    ScanPage(std::shared_ptr<platform::BarcodeScanner> scanner = nullptr,
             PickFromAlbum pickFromAlbum = {}, OnResult onResult = {}, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          scanner(std::move(scanner)),
          pickFromAlbum(std::move(pickFromAlbum)),
          onResult(std::move(onResult)) {}
    std::shared_ptr<platform::BarcodeScanner> scanner;
    // Picks an image and reads its profile link, showing a failure itself (the app's picker
    // under the global state's guarded runner); none: the album button does nothing.
    PickFromAlbum pickFromAlbum;
    // Hears the result just before the page pops.
    OnResult onResult;
    std::shared_ptr<engine::StateBase> createState() const override;

    // Value keys of the views others find.
    static constexpr const char* kCloseKey = "scan-close";
    static constexpr const char* kAlbumKey = "scan-album";
    static constexpr const char* kTorchKey = "scan-torch";
    static constexpr const char* kHintKey = "scan-hint";
};

// The bar button that starts the phone-side QR sign-in ("Scan": ScreenLinks::signIn's
// openScanLogin). Shown only on phone platforms, so never on the desktop ones.
class PlatformScanEntry final : public engine::StatelessView {
public:
    explicit PlatformScanEntry(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Pushes the scan page and gives the sign-in payload it read; nothing when it was closed or
// gave an album text instead.
base::Task<std::optional<PlatformQrPayload>> openScanPage(
    engine::BuildContext& context, std::shared_ptr<platform::BarcodeScanner> scanner = nullptr,
    ScanPage::PickFromAlbum pickFromAlbum = {});

}  // namespace velquin
