/*
 * Runs a full-page QR scan: it places the window, hint and torch for the page size, drives the
 * camera, paints the animated effect and hands the outcome to whoever opened the page. ScanSession
 * holds the camera logic and reaches the page through its Host callbacks; ScanPageState owns the
 * session and rebuilds when the scanner's state changes. A start waits for the route to settle, a
 * capture goes through parsing to leave(), and leaving releases the camera before it pops. The
 * session's coroutines share a liveness flag with it, since the page may be gone when they resume.
 */
#include "app/pages/scan.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/common/shell/picker.h"
#include "app/common/util/print.h"
#include "app/l10n/app_localizations.h"
#include "app/state.h"
#include "app/ui/null_status_illustration.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/active_polling.h"
#include "app/views/screen_links.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/painting/paint.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/null_status.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/pop_scope.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/tonal_button.h"

namespace velquin {

namespace {

constexpr double kTorch = 64;

// Side: the smallest of 400, two thirds of the shorter page side, the room between the top
// and bottom limits and the width limit; centred horizontally and on the page's middle,
// moved up to end at `bottom` but never above `top`.
QRectF fitScanWindow(QSizeF page, double bottom, double maxWidth, double top) {
    // On a 400 by 800 page with top 96, bottom 608 and maxWidth 400, the side is the least of 400,
    // 268, 512 and 400, so 268, and y is 400 - 134 = 266. The window then ends at 534, above the
    // limit, and stays there.
    const double shorter = std::min(page.width(), page.height());
    // A bottom limit above the top one makes the room negative; the clamp turns that into an empty
    // window at `top`, which the effect's painter skips.
    const double side = std::max(0.0, std::min({400.0, 0.67 * shorter, bottom - top, maxWidth}));
    double y = page.height() / 2 - side / 2;
    if (y + side > bottom)
        y = bottom - side;
    y = std::max(y, top);
    return QRectF((page.width() - side) / 2, y, side, side);
}

// Works from the bottom up: the torch keeps 48 or the bottom inset free below it, whichever is
// larger, and the window must end at least 40 plus the hint's height above the torch. With a page
// height of 800, no bottom inset and h = 40, the torch starts at 688 and the limit is 608; a
// window ending there puts the hint at 632 to 672, 16 short of the torch.
ScanLayout torchBelow(QSizeF page, QMarginsF in, double h) {
    ScanLayout l;
    const double torchTop = page.height() - std::max(in.bottom(), 48.0) - kTorch;
    l.window = fitScanWindow(page, torchTop - 16 - 24 - h, page.width(), in.top() + 72);
    // The hint follows the window's real end, not its limit, so a window that ends higher leaves
    // the spare room between hint and torch.
    l.hint = QRectF(in.left() + 32, l.window.bottom() + 24,
                    std::max(page.width() - in.left() - in.right() - 64, 0.0), h);
    const double middle = in.left() + (page.width() - in.left() - in.right()) / 2;
    l.torch = QRectF(middle - kTorch / 2, torchTop, kTorch, kTorch);
    return l;
}

// Moves the torch to the right edge, which frees height on wide pages. It is 64 wide and starts 88
// before the right inset, so 24 remains outside it; keeping s + 104 free on both sides leaves at
// least 16 between torch and window. The larger side inset counts for both sides because the
// window is centred on the page, not on the area within the insets.
ScanLayout torchBeside(QSizeF page, QMarginsF in, double h) {
    ScanLayout l;
    l.torchBeside = true;
    const double s = std::max(in.left(), in.right());
    l.window = fitScanWindow(page, page.height() - std::max(in.bottom(), 16.0) - 24 - h,
                             page.width() - 2 * (s + 104), in.top() + 16);
    // Level with the window's middle, but no higher than 72 below the top inset, the same room
    // that torchBelow() leaves at the top.
    l.torch = QRectF(page.width() - in.right() - 88,
                     std::max(in.top() + 72, l.window.center().y() - 32), kTorch, kTorch);
    const double hintTop = l.window.bottom() + 24;
    // A hint that starts below the torch may run under it and needs a margin of just 32. One that
    // is level with the torch must stop short of it, and does so on both sides to stay centred
    // under the window.
    const double margin = l.torch.bottom() <= hintTop ? s + 32 : s + 104;
    l.hint = QRectF(margin, hintTop, std::max(page.width() - 2 * margin, 0.0), h);
    return l;
}

}  // namespace

ScanLayout scanLayout(QSizeF page, QMarginsF insets, double hintHeight) {
    const ScanLayout below = torchBelow(page, insets, hintHeight);
    const ScanLayout beside = torchBeside(page, insets, hintHeight);
    // The larger window wins and a tie goes to the torch below. With no insets and a hint height
    // of 40, a 400 by 800 page gives 268 below against 192 beside, while an 800 by 400 page gives
    // 136 below against 268 beside.
    return beside.window.width() > below.window.width() ? beside : below;
}

// Takes the first listed radius that fits into a third of the side, so that straight edges remain
// between the corners: 268 gives 28, 50 gives 16, and a side under 12 gives square corners.
double scanCornerRadius(double side) {
    for (const double r : {28.0, 24.0, 20.0, 16.0, 8.0, 4.0}) {
        if (r <= side / 3)
            return r;
    }
    return 0;
}

// The scanner is kept as a plain pointer and must outlive the session. Captures and detection
// errors are listened to from here on, until release() cancels both.
ScanSession::ScanSession(platform::BarcodeScanner& scanner, Host host)
    : scanner_(&scanner),
      host_(std::move(host)),
      invalidHint_(std::make_shared<engine::ValueNotifier<bool>>(false)) {
    detections_ = scanner_->detections().listen(
        [this](const platform::BarcodeCapture& capture) { handleCapture(capture); });
    detectErrors_ = scanner_->detectionErrors().listen([this](const std::string& error) {
        commonPrint.log("QR code detection failed: " + error, base::LogLevel::warning);
    });
}

// Coroutines that are still suspended hold their own copy of the flag's pointer; clearing the flag
// tells them to leave the session's members alone when they resume.
ScanSession::~ScanSession() {
    *alive_ = false;
}

// Until this has run, a start asked for by a resume or by the retry button ends at the guard in
// startTask().
void ScanSession::routeSettled() {
    settled_ = true;
    start();
}

void ScanSession::start() {
    startTask().detach();
}

base::Task<void> ScanSession::startTask() {
    const auto& state = scanner_->state();
    // Drops the request when the camera is already running or starting, or when the page is
    // leaving. Callers can therefore ask freely: the resume handler, the retry button and a pick
    // without a result simply call start().
    if (released_ || !settled_ || state.starting || state.running || pendingStart_)
        co_return;
    auto alive = alive_;
    // release() waits on the copy in pendingStart_, while this local one stays usable even if the
    // session is gone. From here on it is completed on each way out, before the member is cleared.
    base::Completer<void> request;
    pendingStart_ = request;
    try {
        co_await scanner_->start();
    } catch (const platform::ScannerException& e) {
        // The error itself shows through the scanner's state.
        if (*alive && shown())
            commonPrint.log(std::string("Failed to start the scanner: ") + compactError(e),
                            base::LogLevel::warning);
    } catch (...) {
        // Without this a release() waiting for the start would hang, and with it the closing of
        // the page. A ScannerException does not come here: it falls through to the lines below,
        // which leave the session free for another start.
        request.complete();
        if (*alive)
            pendingStart_.reset();
        throw;
    }
    request.complete();
    if (*alive)
        pendingStart_.reset();
}

void ScanSession::handleCapture(const platform::BarcodeCapture& capture) {
    // A capture with an empty list is ignored, whereas one whose values are all null goes on and
    // shows the invalid hint.
    if (released_ || !shown() || capture.rawValues.empty())
        return;
    std::optional<std::string> text;
    // Just the first value that is not null is tried: {null, A, B} gives A, and if A does not
    // parse, B is not looked at.
    for (const auto& value : capture.rawValues) {
        if (value) {
            text = value;
            break;
        }
    }
    std::optional<PlatformQrPayload> payload;
    if (text)
        payload = PlatformQrPayload::tryParse(*text);
    if (payload) {
        leave(std::move(*payload));
        return;
    }
    showInvalidHint();
}

void ScanSession::showInvalidHint() {
    // Stopping first gives each bad capture the full time again, so a wrong code held before the
    // camera keeps the hint up until kScanInvalidHint after its last detection.
    hintTimer_.stop();
    invalidHint_->setValue(true);
    hintTimer_.start(kScanInvalidHint, [this] { invalidHint_->setValue(false); });
}

void ScanSession::leave(ScanResult result) {
    leaveTask(std::move(result)).detach();
}

// The two topmost checks serve different moments: the first keeps a covered page from giving up
// its camera, the second, after the wait, keeps the pop from closing a route that was opened on
// top meanwhile. Since release() sets released_, a later leave() ends at the guard and the first
// result stands.
base::Task<void> ScanSession::leaveTask(ScanResult result) {
    if (released_ || !topmost())
        co_return;
    auto alive = alive_;
    co_await release();
    if (*alive && shown() && topmost() && host_.pop)
        host_.pop(std::move(result));
}

// Gives up the camera in a fixed order: mark the session as released so that nothing new begins,
// cut off the captures, let a start in flight finish, then pause. Both callers check released_
// first, so the steps run once.
base::Task<void> ScanSession::release() {
    released_ = true;
    hintTimer_.stop();
    detections_.cancel();
    detectErrors_.cancel();
    auto alive = alive_;
    if (pendingStart_) {
        // The copy is needed because startTask() clears pendingStart_ when it ends, possibly
        // before this coroutine resumes.
        auto pending = *pendingStart_;
        co_await pending;
        if (!*alive)
            co_return;
    }
    // Read before the pause can change it. With keepPreview_ set, coverOpaque() goes on reporting
    // a clear cover, so the cover does not drop back over the preview while the page closes.
    keepPreview_ = scanner_->state().running;
    // A failed pause is logged and goes no further, so that the page can still close.
    try {
        co_await scanner_->pause();
    } catch (const std::exception& e) {
        if (*alive)
            commonPrint.log(std::string("Failed to pause the scanner: ") + compactError(e),
                            base::LogLevel::warning);
    }
}

// A pending start counts as well, so the guard holds from the request to its end, even at moments
// when the scanner reports neither starting nor running.
bool ScanSession::guardsPop() const {
    const auto& state = scanner_->state();
    return state.starting || state.running || pendingStart_.has_value();
}

// Holds a request to go back until the camera is released, then lets it through. While an earlier
// request is already releasing the camera, the answer is false, as that one closes the page.
base::Task<bool> ScanSession::handlePop() {
    if (released_)
        co_return false;
    auto alive = alive_;
    co_await release();
    co_return *alive;
}

void ScanSession::pickFromAlbum() {
    pickTask().detach();
}

// picking_ blocks a second picker and also makes lifecycleChanged() skip its restart while the
// picker is open. That is why a pick without a text ends in start(): if the app went inactive
// meanwhile, the camera was stopped and has to be started again; if it still runs, the call does
// nothing.
base::Task<void> ScanSession::pickTask() {
    if (picking_ || released_ || !host_.pickFromAlbum)
        co_return;
    picking_ = true;
    auto alive = alive_;
    std::optional<QString> text;
    try {
        text = co_await host_.pickFromAlbum();
    } catch (...) {
        // Left set, the flag would block the album button and the restart on resume from then on.
        if (*alive)
            picking_ = false;
        throw;
    }
    if (!*alive)
        co_return;
    picking_ = false;
    // A page that was covered or released while the picker was open drops the picked text.
    if (!shown() || released_)
        co_return;
    if (text)
        leave(std::move(*text));
    else
        start();
}

void ScanSession::openSettings() {
    // Lets the next resume try the camera once more although the permission was refused.
    openedSettings_ = true;
    if (host_.openAppSettings)
        host_.openAppSettings();
}

void ScanSession::toggleTorch() {
    if (released_ || scanner_->state().torch == platform::TorchState::unavailable)
        return;
    scanner_->toggleTorch().detach();
}

// After permissionDenied, a plain switch away and back starts nothing. After openSettings() the
// next resume starts the camera and clears openedSettings_, so if the answer is still no, the
// resume after that starts nothing again. A resume during a pick leaves the flag as it is.
void ScanSession::lifecycleChanged(engine::AppLifecycleState state) {
    switch (state) {
        case engine::AppLifecycleState::inactive:
            if (!released_)
                scanner_->stop().detach();
            break;
        case engine::AppLifecycleState::resumed: {
            if (picking_)
                break;
            const auto& error = scanner_->state().error;
            const bool refused =
                error && error->code == platform::ScannerErrorCode::permissionDenied;
            // After a refusal only a visit to the settings can have changed the answer.
            if (!refused || openedSettings_)
                start();
            openedSettings_ = false;
            break;
        }
        default:
            break;
    }
}

bool ScanSession::effectRuns(bool disableAnimations) const {
    return !released_ && !disableAnimations && scanner_->state().running;
}

// The cover hides the preview until the camera runs. It is also clear when there is an error to
// show, and while leaving, when keepPreview_ remembers that the camera was running.
bool ScanSession::coverOpaque() const {
    const auto& state = scanner_->state();
    return !state.running && !state.error && !keepPreview_;
}

namespace {

using engine::make;
using engine::ViewPtr;

orlith::GlyphShapePtr line(std::vector<orlith::GlyphVertex> v, bool closed = false) {
    return std::make_shared<const orlith::GlyphPolyline>(orlith::GlyphRole::line, false,
                                                         std::move(v), closed);
}

namespace ScanGlyphs {
// Built on first use and shared from then on, like the other glyphs here that are returned by
// reference; the reference stays valid while the program runs.
const orlith::GlyphPtr& qrCode() {
    static const orlith::GlyphPtr g = [] {
        std::vector<orlith::GlyphShapePtr> shapes;
        // Each corner mark is a box 6 wide with a core 2 wide, inset by 2: the first spans 3.5 to
        // 9.5 and its core 5.5 to 7.5. The fourth quarter gets open strokes instead.
        for (const auto& [x, y] : {std::pair{3.5, 3.5}, {14.5, 3.5}, {3.5, 14.5}}) {
            shapes.push_back(std::make_shared<const orlith::GlyphBox>(
                orlith::GlyphRole::body, false, x, y, x + 6, y + 6, 1.5));
            shapes.push_back(std::make_shared<const orlith::GlyphBox>(
                orlith::GlyphRole::detail, true, x + 2, y + 2, x + 4, y + 4, 0.5));
        }
        shapes.push_back(line({{14.5, 14.5}, {14.5, 20.5}}));
        shapes.push_back(line({{17.5, 14.5}, {20.5, 14.5}, {20.5, 17.5}}));
        shapes.push_back(line({{17.5, 20.5}, {20.5, 20.5}}));
        return std::make_shared<const orlith::Glyph>(std::move(shapes));
    }();
    return g;
}
const orlith::GlyphPtr& picture() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphBox>(orlith::GlyphRole::body, false, 3.5, 4.5, 20.5,
                                                     19.5, 4),
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::detail, true, 8.5, 9.5,
                                                        1.6),
            line({{4, 17}, {9.5, 12.5}, {13, 15.5}, {16, 13}, {20, 16.5}})});
    return g;
}
// Returns a fresh list on each call, because the on and automatic variants append their own
// strokes to it.
std::vector<orlith::GlyphShapePtr> flashlightBody() {
    return {line({{8, 3.5},
                  {16, 3.5},
                  {16, 8},
                  {13.5, 12},
                  {13.5, 20.5},
                  {10.5, 20.5},
                  {10.5, 12},
                  {8, 8}},
                 true),
            line({{8, 8}, {16, 8}})};
}
const orlith::GlyphPtr& flashlight() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(flashlightBody());
    return g;
}
const orlith::GlyphPtr& flashlightOn() {
    static const orlith::GlyphPtr g = [] {
        auto shapes = flashlightBody();
        shapes.push_back(line({{4, 4}, {5.5, 5.5}}));
        shapes.push_back(line({{20, 4}, {18.5, 5.5}}));
        shapes.push_back(line({{3, 9.5}, {5, 9.5}}));
        shapes.push_back(line({{21, 9.5}, {19, 9.5}}));
        return std::make_shared<const orlith::Glyph>(std::move(shapes));
    }();
    return g;
}
const orlith::GlyphPtr& flashlightAuto() {
    static const orlith::GlyphPtr g = [] {
        auto shapes = flashlightBody();
        shapes.push_back(line({{17.5, 21}, {19.5, 15}, {21.5, 21}}));
        shapes.push_back(line({{18.2, 19}, {20.8, 19}}));
        return std::make_shared<const orlith::Glyph>(std::move(shapes));
    }();
    return g;
}
const orlith::GlyphPtr& gear() {
    static const orlith::GlyphPtr g = [] {
        std::vector<orlith::GlyphShapePtr> shapes{
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::body, false, 12, 12, 6),
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::detail, false, 12, 12,
                                                        2.2)};
        // Eight teeth, 45 degrees apart, run from the rim at radius 6 out to 8.8: i = 2 gives the
        // line from (12, 18) to (12, 20.8).
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            shapes.push_back(line({{12 + 6 * std::cos(a), 12 + 6 * std::sin(a)},
                                   {12 + 8.8 * std::cos(a), 12 + 8.8 * std::sin(a)}}));
        }
        return std::make_shared<const orlith::Glyph>(std::move(shapes));
    }();
    return g;
}
const orlith::GlyphPtr& refresh() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphArc>(orlith::GlyphRole::line, false, 12, 12, 7.5,
                                                     -M_PI / 3, 5 * M_PI / 3),
            line({{19.5, 3.5}, {19.5, 8}, {15, 8}})});
    return g;
}
}  // namespace ScanGlyphs

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(std::clamp(alpha, 0.0, 1.0) * c.alphaF());
    return c;
}

// The hole in the veil, the glow, the border and the beam's clip all use this outline, so their
// edges meet.
engine::Path windowPath(const QRectF& window, double radius) {
    return engine::RSuperellipse::fromRectAndRadius(window, engine::Radius::circular(radius))
        .toPath();
}

// The dimmed veil over the preview, with the scan window left clear.
class ScannerOverlay final : public engine::CustomPainter {
public:
    ScannerOverlay(QRectF window, QColor color, double radius)
        : window(window), color(color), radius(radius) {}
    QRectF window;
    QColor color;
    double radius;
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        engine::Path path;
        // Under the odd-even rule a point inside the window lies within two outlines and stays
        // unpainted, whichever way the outlines run. This is what cuts the hole.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(QRectF(QPointF(0, 0), size));
        path.addPath(windowPath(window, radius));
        canvas.drawPath(path, engine::Paint::fill(color));
    }
    // buildFrame() makes a new painter on each build, so the values are compared, not the objects;
    // with equal values the veil need not be drawn again. The cast relies on the old painter being
    // of the same type.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto& o = static_cast<const ScannerOverlay&>(old);
        return o.window != window || o.color != color || o.radius != radius;
    }
};

// Compared as a whole, both in the key of the image cache and in the effect painter's repaint
// check, so a change of theme colours redraws the images.
struct EffectColors {
    QColor primary, primaryFixed, inversePrimary;
    bool operator==(const EffectColors&) const = default;
};

// Transparent at both side edges, strongest in the middle.
QLinearGradient edgeFade(double left, double right, QColor color, double strength) {
    QLinearGradient g(QPointF(left, 0), QPointF(right, 0));
    for (int i = 0; i <= 12; ++i)
        g.setColorAt(i / 12.0, withAlpha(color, std::sin(i * M_PI / 12) * strength));
    return g;
}

// Rounds up to whole device pixels, so 270.4 at ratio 2 becomes 541, and keeps at least one pixel,
// since a QImage without size is null and cannot be painted on. The fill is needed because a new
// QImage's pixels are uninitialised. The ratio is not stored in the image, so whoever paints on it
// has to scale.
QImage transparentImage(QSizeF logical, double dpr) {
    QImage image(std::max(1, int(std::ceil(logical.width() * dpr))),
                 std::max(1, int(std::ceil(logical.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The effect's still parts at full strength, drawn once per window side, radius, colours and
// pixel ratio (the blur is far too slow to run every frame): the border's blurred glow, the
// beam with its trail and vertical grid lines, and one horizontal grid line. A frame only
// places them.
class ScanEffectImages {
public:
    static constexpr double kGlowSigma = 8;
    // Room around the stroke for the blur to fade out.
    static constexpr double kGlowPad = 3 + 3 * kGlowSigma + 1;
    // The bar's glow sticks out 4 past each end, which gives 4 + 24 + 1 = 29. The stroke's padding
    // above begins with 3, half of the stroke's width of 6, and comes to 28.
    static constexpr double kBeamPad = 4 + 3 * kGlowSigma + 1;
    static constexpr double kTrail = 0.45;
    static constexpr int kGrid = 18;

    struct Key {
        // A side of -1 matches no window that gets painted, so the first prepare() always draws.
        double side = -1, radius = 0, dpr = 1;
        EffectColors colors;
        bool operator==(const Key&) const = default;
    };

    // An unchanged key costs one comparison, so paint() can call this each time. The key's side
    // and radius are in logical units and the images in device pixels, hence the scale set on each
    // painter below.
    void prepare(const Key& key) {
        if (key == key_)
            return;
        key_ = key;
        const double side = key.side;
        const QColor ip = key.colors.inversePrimary;
        {
            // The glow: a 6 px stroke of the window's outline, blurred outward.
            glow = transparentImage({side + 2 * kGlowPad, side + 2 * kGlowPad}, key.dpr);
            QPainter p(&glow);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(key.dpr, key.dpr);
            p.translate(kGlowPad, kGlowPad);
            p.strokePath(windowPath(QRectF(0, 0, side, side), key.radius), QPen(ip, 6));
            // The painter has to let go of the image before the blurred copy replaces it.
            p.end();
            glow = engine::gaussianBlur(glow, kGlowSigma * key.dpr, kGlowSigma * key.dpr);
        }
        // The beam, its bar at y = 0 of its own terms: the trail above it, the glow around it.
        const double trail = kTrail * side;
        // Measured from the bar's left end. For a side of 270 the trail is 121.5 long and the
        // rectangle runs from (-29, -121.5) to (299, 29). Translating by minus its top-left, as
        // the painters below do, puts the bar 121.5 below the image's top.
        beamRect = QRectF(-kBeamPad, -trail, side + 2 * kBeamPad, trail + kBeamPad);
        beam = transparentImage(beamRect.size(), key.dpr);
        const double step = side / kGrid;
        // The trail gets an image of its own because the fade at its end acts on what is already
        // painted and must not reach the bar or its glow.
        QImage trailImage = transparentImage(beamRect.size(), key.dpr);
        {
            QPainter p(&trailImage);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(key.dpr, key.dpr);
            p.translate(-beamRect.topLeft());
            const QRectF area(0, -trail, side, trail);
            p.fillRect(area, edgeFade(0, side, ip, 0.24));
            p.setPen(QPen(QBrush(edgeFade(0, side, ip, 0.6)), 1));
            // Both edges have a line, so 18 cells take 19 lines, 15 apart for a side of 270.
            for (int k = 0; k <= kGrid; ++k)
                p.drawLine(QPointF(k * step, -trail), QPointF(k * step, 0));
            // Fades toward the trail's top.
            QLinearGradient mask(QPointF(0, -trail), QPointF(0, 0));
            mask.setColorAt(0, withAlpha(ip, 0));
            mask.setColorAt(1, ip);
            // DestinationIn keeps what is painted and multiplies it by the mask's alpha; the
            // mask's colour plays no part. With an opaque colour, half of the strength is left
            // halfway up the trail.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.fillRect(area, mask);
        }
        QImage barGlow = transparentImage(beamRect.size(), key.dpr);
        {
            QPainter p(&barGlow);
            p.scale(key.dpr, key.dpr);
            p.translate(-beamRect.topLeft());
            // Taller than the sharp bar and 4 longer at each end, so that after the blur enough of
            // it still shows around the bar.
            p.fillRect(QRectF(-4, -5.5, side + 8, 11), edgeFade(0, side, ip, 0.8));
            p.end();
            barGlow = engine::gaussianBlur(barGlow, kGlowSigma * key.dpr, kGlowSigma * key.dpr);
        }
        {
            QPainter p(&beam);
            // Both images are already in device pixels and as large as the beam, so they are
            // copied before the scale is set; after it they would be enlarged a second time. The
            // sharp bar comes last to lie on top of its glow.
            p.drawImage(0, 0, trailImage);
            p.drawImage(0, 0, barGlow);
            p.scale(key.dpr, key.dpr);
            p.translate(-beamRect.topLeft());
            p.fillRect(QRectF(0, -1.5, side, 3), edgeFade(0, side, key.colors.primary, 1));
            p.fillRect(QRectF(0, -0.5, side, 1), edgeFade(0, side, key.colors.primaryFixed, 1));
        }
        // One image serves the whole set of horizontal lines: paintBeam() places it at several
        // heights, each with its own strength.
        gridLine = transparentImage({side, 1}, key.dpr);
        {
            QPainter p(&gridLine);
            p.scale(key.dpr, key.dpr);
            p.fillRect(QRectF(0, 0, side, 1), edgeFade(0, side, ip, 0.6));
        }
    }

    QImage glow, beam, gridLine;
    QRectF beamRect;  // around the bar's left end

private:
    Key key_;
};

// The running border and the beam with its grid trail, for the effect's value t.
class ScanEffectPainter final : public engine::CustomPainter {
public:
    ScanEffectPainter(engine::DoubleAnimationPtr t, QRectF window, double radius,
                      EffectColors colors, double dpr, std::shared_ptr<ScanEffectImages> images)
        : t_(std::move(t)),
          window_(window),
          radius_(radius),
          colors_(colors),
          dpr_(dpr),
          images_(std::move(images)) {
        // Ties painting to the animation, so a tick paints again without building the page.
        repaint = t_;
    }
    void paint(engine::Canvas& canvas, engine::Size) const override {
        // An empty window would also make the trail's length zero, by which paintBeam() divides.
        if (window_.width() <= 0)
            return;
        images_->prepare({window_.width(), radius_, dpr_, colors_});
        const double t = t_->value();
        paintBorder(canvas, t);
        // The clip is for the beam alone, whose image is padded beyond the window. The border's
        // glow is meant to reach outside and is painted before.
        canvas.save();
        canvas.clipPath(windowPath(window_, radius_));
        paintBeam(canvas, t);
        canvas.restore();
    }
    // images_ is left out because its content follows from the values compared here.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto& o = static_cast<const ScanEffectPainter&>(old);
        return o.window_ != window_ || o.radius_ != radius_ || !(o.colors_ == colors_) ||
               o.t_ != t_ || o.dpr_ != dpr_;
    }

private:
    static QRectF wholeImage(const QImage& image) {
        return QRectF(0, 0, image.width(), image.height());
    }
    // Where `image` lands with its top-left at `at`: on whole device pixels and at its own
    // size, so that drawing it is a plain copy rather than a filtered transform.
    QRectF placed(const QImage& image, QPointF at) const {
        // At ratio 1.5 an x of 10.3 is pixel 15.45, which rounds to 15 and lands at 10.0.
        return QRectF(std::round(at.x() * dpr_) / dpr_, std::round(at.y() * dpr_) / dpr_,
                      image.width() / dpr_, image.height() / dpr_);
    }
    // Needs four colours, one for each stop. The first and last should be equal, or a hard seam
    // would turn with the border. As t goes from 0 to 1 the sweep makes one full turn, so the
    // repeat does not jump.
    engine::Shader sweep(double t, std::vector<QColor> colors) const {
        const double start = t * 2 * M_PI;
        return engine::Shader::sweep(window_.center(), std::move(colors), {0, 0.55, 0.9, 1.0},
                                     start, start + 2 * M_PI);
    }
    void paintBorder(engine::Canvas& canvas, double t) const {
        // The glow turns with the border: its image shows through a turning sweep.
        // Only the band along the outline holds any glow. It is drawn in narrow slices, each
        // at the strength the turning sweep gives its direction: plain copies, where a
        // per-pixel sweep mask would cost several milliseconds a frame.
        const double pad = ScanEffectImages::kGlowPad;
        const QImage& glow = images_->glow;
        const QRectF glowRect = placed(glow, window_.topLeft() - QPointF(pad, pad));
        const int w = glow.width(), h = glow.height();
        // The outline lies `pad` inside the image's edge and its glow reaches `pad` to either
        // side, so a strip twice that wide holds it: 112 pixels at ratio 2. Half the image is the
        // limit, so that opposite strips of a small window do not overlap.
        const int band = std::min(int(std::round(2 * pad * dpr_)), std::min(w, h) / 2);
        const int slice = std::max(1, int(std::round(8 * dpr_)));
        const QPointF centre = window_.center();
        const double start = t * 2 * M_PI;
        // Takes a slice in image pixels and places it in logical units, so the source and the
        // target cover the same device pixels.
        auto drawSlice = [&](int x, int y, int sw, int sh) {
            const QRectF dst(glowRect.left() + x / dpr_, glowRect.top() + y / dpr_, sw / dpr_,
                             sh / dpr_);
            const double angle =
                std::atan2(dst.center().y() - centre.y(), dst.center().x() - centre.x());
            // s is the share of a turn from the sweep's start to the slice's direction. fmod keeps
            // the sign, hence the shift into 0 to 1. At t = 0 the slice straight above the centre
            // has the angle -pi/2, so s goes from -0.25 to 0.75, the strength is 0.57 and the
            // alpha 146.
            double s = std::fmod(angle - start, 2 * M_PI) / (2 * M_PI);
            if (s < 0)
                s += 1;
            // Uses the stops of sweep(): nothing up to 0.55, full at 0.9 and back to nothing at 1.
            // The glow is thus strongest where the border reaches primaryFixed; a change to the
            // stops there has to be made here too.
            const double strength = s < 0.55 ? 0 : s < 0.9 ? (s - 0.55) / 0.35 : (1 - s) / 0.1;
            const int alpha = std::clamp(int(std::lround(strength * 255)), 0, 255);
            if (alpha == 0)
                return;
            canvas.drawImageRect(glow, QRectF(x, y, sw, sh), dst,
                                 engine::Paint::fill(QColor(0, 0, 0, alpha)));
        };
        for (int x = 0; x < w; x += slice) {
            drawSlice(x, 0, std::min(slice, w - x), band);
            drawSlice(x, h - band, std::min(slice, w - x), band);
        }
        // The side strips leave out the rows that the top and bottom strips have drawn; painted
        // twice, the corners would glow too strongly.
        for (int y = band; y < h - band; y += slice) {
            drawSlice(0, y, band, std::min(slice, h - band - y));
            drawSlice(w - band, y, band, std::min(slice, h - band - y));
        }
        engine::Paint border = engine::Paint::stroke(colors_.primary, 2.5);
        border.shader =
            sweep(t, {colors_.primary, colors_.primary, colors_.primaryFixed, colors_.primary});
        canvas.drawPath(windowPath(window_, radius_), border);
    }
    void paintBeam(engine::Canvas& canvas, double t) const {
        // The beam runs down twice in a period: t = 0.6 gives p = 0.2. It fades in over the first
        // tenth of a run and out over the last 0.15, which hides the jump back to the top: p =
        // 0.05 gives a = 0.5 and p = 0.95 gives a third.
        const double p = std::fmod(2 * t, 1.0);
        double a = 1;
        if (p < 0.1)
            a = p / 0.1;
        else if (p > 0.85)
            a = (1 - p) / 0.15;
        if (a <= 0)
            return;
        const double side = window_.width();
        const double y = window_.top() + engine::curves::easeInOut->transform(p) * side;
        const QColor strength(0, 0, 0, std::clamp(int(std::lround(a * 255)), 0, 255));
        // beamRect's corner is relative to the bar's left end, so adding the bar's place on the
        // page gives the place of the image's corner.
        const QRectF at =
            placed(images_->beam, images_->beamRect.topLeft() + QPointF(window_.left(), y));
        canvas.drawImageRect(images_->beam, wholeImage(images_->beam), at,
                             engine::Paint::fill(strength));
        // The horizontal grid lines stay fixed to the window; the trail only reveals them.
        const double trail = ScanEffectImages::kTrail * side;
        const double step = side / ScanEffectImages::kGrid;
        for (int k = 0; k <= ScanEffectImages::kGrid; ++k) {
            const double lineY = window_.top() + k * step;
            if (lineY < y - trail || lineY > y)
                continue;
            const double reveal = (lineY - (y - trail)) / trail;
            const QColor lineStrength(0, 0, 0,
                                      std::clamp(int(std::lround(a * reveal * 255)), 0, 255));
            if (lineStrength.alpha() == 0)
                continue;
            // The line image is 1 high, so half a unit up centres it on lineY.
            canvas.drawImageRect(images_->gridLine, wholeImage(images_->gridLine),
                                 placed(images_->gridLine, QPointF(window_.left(), lineY - 0.5)),
                                 engine::Paint::fill(lineStrength));
        }
    }

    engine::DoubleAnimationPtr t_;
    QRectF window_;
    double radius_;
    EffectColors colors_;
    double dpr_;
    // Shared with the page's state, so the drawn images outlive the painters, which are replaced
    // on each build.
    std::shared_ptr<ScanEffectImages> images_;
};

// The app's picker under the guarded runner: a failure (no usable link included) shows as a
// banner and gives nothing.
base::Task<std::optional<QString>> pickWithAppPicker() {
    auto picked = co_await globalState().safeRun<std::optional<QString>>(
        [] { return Picker::instance().pickerConfigQRCode(); });
    // The outer optional is empty after a failure, the inner one when the picker found nothing;
    // both come out as nullopt.
    co_return picked ? *picked : std::nullopt;
}

bool routeIsTopmost(engine::BuildContext& context) {
    // Without a modal route the answer is false, and leave() then does nothing.
    auto* route = engine::ModalRoute::of(context);
    return route && route->isCurrent();
}

// Joins the session to the view tree. The scanner, session and animations are set up in
// initState(); after that a change of the scanner's state goes through scannerChanged() and a
// change of the hint asks for a rebuild. The callbacks hold a weak reference and check mounted(),
// as they may be called after the state is gone.
class ScanPageState final : public engine::TickerProviderState<ScanPage>,
                            public engine::PlatformObserver {
public:
    void initState() override {
        scanner_ =
            view().scanner ? view().scanner : std::shared_ptr(platform::createBarcodeScanner());
        auto self = weak(this);
        ScanSession::Host host;
        host.shown = [self] { return self.get() && self.get()->mounted(); };
        host.topmost = [self] {
            auto* s = self.get();
            return s && s->mounted() && routeIsTopmost(s->context());
        };
        host.pop = [self](ScanResult result) {
            auto* s = self.get();
            if (!s || !s->mounted())
                return;
            // The result has to be handed over before the pop, because openScanPage() waits for
            // the pop and reads the result right after it.
            if (s->view().onResult)
                s->view().onResult(result);
            if (auto* nav = engine::Navigator::of(s->context()))
                nav->pop();
        };
        host.pickFromAlbum = view().pickFromAlbum ? view().pickFromAlbum : pickWithAppPicker;
        host.openAppSettings = [] {};
        session_ = std::make_unique<ScanSession>(*scanner_, std::move(host));
        stateChanges_ = session_->scannerChanges().listen([self](const platform::ScannerState&) {
            if (auto* s = self.get(); s && s->mounted())
                s->scannerChanged();
        });
        hintListener_ = session_->invalidHint()->addListener([self] {
            if (auto* s = self.get(); s && s->mounted())
                s->setState([] {});
        });
        effect_ = std::make_shared<engine::AnimationController>(
            *this, engine::AnimationController::Options{
                       0, std::chrono::duration_cast<engine::Duration>(kScanEffectPeriod), {}});
        cover_ = std::make_shared<engine::AnimationController>(
            *this, engine::AnimationController::Options{
                       session_->coverOpaque() ? 1.0 : 0.0, std::chrono::milliseconds(600), {}});
        // On the way from 1 to 0 the curve stays at 1 until the controller has fallen to 0.6. Of
        // the 600 ms the cover therefore holds for 240 and fades during the other 360.
        coverCurve_ = std::make_shared<engine::CurvedAnimation>(
            cover_, std::make_shared<engine::Interval>(0.0, 0.6, engine::curves::easeOut));
        if ((events_ = engine::PlatformEvents::of(context())))
            events_->addObserver(this);
    }
    // Runs again when something the page depends on changes, so switching animations off or on
    // takes effect on a running scan.
    void didChangeDependencies() override {
        State::didChangeDependencies();
        settle_.didChangeDependencies();
        disableAnimations_ = orlith::BuildContextExtension::disableAnimations(context());
        syncEffect();
    }
    void dispose() override {
        if (events_)
            events_->removeObserver(this);
        // The order counts: the listener is removed while the session that owns the notifier still
        // exists, then the session goes, which tells its suspended coroutines to stop, and
        // coverCurve_ goes before the controller it follows.
        session_->invalidHint()->removeListener(hintListener_);
        stateChanges_.cancel();
        effect_->stop();
        session_.reset();
        effect_.reset();
        coverCurve_.reset();
        cover_.reset();
        State::dispose();
    }
    void didChangeAppLifecycleState(engine::AppLifecycleState state) override {
        session_->lifecycleChanged(state);
    }

    ScanSession& session() { return *session_; }

    ViewPtr build(engine::BuildContext& context) override {
        const auto theme = orlith::ThemeData::create([] {
            orlith::ThemeData::Options o;
            o.brightness = orlith::Brightness::dark;
            return o;
        }());
        // The page is dark whatever the app's theme is. The Builder gives buildPage() a context
        // below the new Theme; with `context` itself the lookup would find the outer one.
        ViewPtr page = make<orlith::Theme>(
            theme, make<engine::Builder>([this](engine::BuildContext& c) { return buildPage(c); }));
        auto self = weak(this);
        orlith::PopGuard::OnPop onPop;
        // A handler is installed just while the camera is running or starting; otherwise there is
        // nothing to wait for. scannerChanged() asks for a rebuild, so the choice keeps up with
        // the scanner.
        if (session_->guardsPop()) {
            onPop = [self](engine::BuildContext&) -> base::Task<bool> {
                auto* s = self.get();
                if (!s)
                    co_return true;
                co_return co_await s->session().handlePop();
            };
        }
        (void)context;
        return make<orlith::PopGuard>(std::move(page), std::move(onPop));
    }

private:
    void scannerChanged() {
        syncCover();
        syncEffect();
        setState([] {});
    }
    void syncEffect() {
        // Once the session is released the effect is left as it is. The pause changes the
        // scanner's state, and without this check the beam would vanish while the page is still
        // closing.
        if (!effect_ || session_->released())
            return;
        if (session_->effectRuns(disableAnimations_)) {
            // Other state changes, such as the torch's, also arrive here and must not restart a
            // beam that is under way.
            if (!effect_->isAnimating())
                effect_->repeat();
        } else {
            effect_->stop();
            // At 0 paintBeam() has a strength of 0 and draws nothing, while the border stays
            // visible.
            effect_->setValue(0);
        }
    }
    void syncCover() {
        const double target = session_->coverOpaque() ? 1.0 : 0.0;
        if (cover_->value() == target)
            return;
        // Only the camera's arrival fades; every other change is immediate.
        if (target == 0 && scanner_->state().running && !disableAnimations_)
            cover_->reverse(1.0);
        else
            cover_->setValue(target);
    }

    ViewPtr buildPage(engine::BuildContext& c) {
        const auto theme = orlith::Theme::of(c);
        const auto& scheme = *theme->colorScheme();
        const auto l10n = AppLocalizations::of(static_cast<engine::Element&>(c));
        const auto* media = orlith::MediaQuery::maybeOf(c);
        const engine::EdgeInsets pad = media ? media->padding : engine::EdgeInsets{};
        const QMarginsF insets(pad.left, pad.top, pad.right, pad.bottom);
        const auto hintStyle = orlith::textStyleOf(c, orlith::AppTextStyle::subheadline);
        // Reserves two lines before the text is measured: with the fallback values and a text
        // scale of 1 that is 15 * 1.3 * 2 = 39. The factor 2 has to match maxLines in
        // buildFrame(), and the text scale lets the layout make room for larger text.
        const double hintHeight = hintStyle.fontSize.value_or(15) *
                                  orlith::MediaQuery::textScaleOf(c) *
                                  hintStyle.height.value_or(1.3) * 2;
        const auto& state = scanner_->state();

        // Later layers lie on top: the black base, the cover, the frame or error, the bar and last
        // the torch.
        std::vector<ViewPtr> layers;
        // The preview: this system draws none of its own.
        layers.push_back(engine::Positioned::fill(make<engine::ColoredBox>(QColor(Qt::black))));
        // The cover stays in the tree when it has faded out, so it must not take touches.
        layers.push_back(
            engine::Positioned::fill(make<engine::IgnorePointer>(make<engine::FadeTransition>(
                coverCurve_, make<engine::ColoredBox>(QColor(Qt::black))))));
        layers.push_back(engine::Positioned::fill(make<engine::LayoutBuilder>(
            [this, insets, hintHeight, hintStyle, l10n](engine::BuildContext& lc,
                                                        const engine::BoxConstraints& box) {
                const QSizeF size(box.maxWidth, box.maxHeight);
                const ScanLayout layout = scanLayout(size, insets, hintHeight);
                if (scanner_->state().error)
                    return buildError(lc, *scanner_->state().error, insets, l10n);
                return buildFrame(lc, layout, hintStyle, l10n);
            })));
        layers.push_back(make<engine::Positioned>(engine::Positioned::Insets{0, 0, 0, {}, {}, {}},
                                                  buildBar(c, l10n)));
        if (!state.error) {
            layers.push_back(make<engine::LayoutBuilder>(
                [this, insets, hintHeight](engine::BuildContext& lc,
                                           const engine::BoxConstraints& box) -> ViewPtr {
                    // Uses the same inputs as the frame's layer, so the torch fits the window and
                    // hint placed there. A change to one call has to be made in the other.
                    const ScanLayout layout =
                        scanLayout(QSizeF(box.maxWidth, box.maxHeight), insets, hintHeight);
                    return make<engine::Padding>(
                        engine::EdgeInsets{layout.torch.left(), layout.torch.top(), 0, 0},
                        make<engine::Align>(engine::Alignment::topLeft(), buildTorch(lc)));
                }));
        }
        return make<engine::ColoredBox>(
            orlith::toEngineColor(theme->scaffoldBackgroundColor()),
            make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                engine::StackFit::expand));
        (void)scheme;
    }

    ViewPtr buildBar(engine::BuildContext& c, const AppLocalizations& l10n) {
        auto self = weak(this);
        orlith::IconButtonData close;
        close.glyph = ScaffoldGlyphs::close();
        close.tooltip = l10n.close();
        close.onPressed = std::make_shared<const std::function<void()>>([self] {
            // Leaves without a result, so the waiting openScanPage() returns nullopt.
            if (auto* s = self.get(); s && s->mounted())
                s->session().leave();
        });
        orlith::IconButtonData album;
        album.glyph = ScanGlyphs::picture();
        album.tooltip = l10n.pickFromAlbum();
        album.onPressed = std::make_shared<const std::function<void()>>([self] {
            if (auto* s = self.get(); s && s->mounted())
                s->session().pickFromAlbum();
        });
        orlith::AppBar::Options bar;
        bar.leading = make<engine::Center>(make<orlith::AppBarActionButton>(
            close, nullptr, engine::valueKey(QString::fromLatin1(ScanPage::kCloseKey))));
        bar.title = make<engine::SizedBox>(0.0, 0.0);
        bar.actions = genActions({make<orlith::AppBarActionButton>(
            album, nullptr, engine::valueKey(QString::fromLatin1(ScanPage::kAlbumKey)))});
        (void)c;
        return make<orlith::TonalButtonTheme>(false, true, orlith::TonalButtonSize::bar,
                                              make<orlith::AppBar>(std::move(bar)));
    }

    ViewPtr buildFrame(engine::BuildContext& c, const ScanLayout& layout,
                       engine::TextStyle hintStyle, const AppLocalizations& l10n) {
        const auto& scheme = *orlith::Theme::of(c)->colorScheme();
        const double radius = scanCornerRadius(layout.window.width());
        const EffectColors colors{orlith::toEngineColor(scheme.primary),
                                  orlith::toEngineColor(scheme.primaryFixed),
                                  orlith::toEngineColor(scheme.inversePrimary)};
        const auto* media = orlith::MediaQuery::maybeOf(c);
        const double dpr = media ? media->devicePixelRatio : 1.0;
        // The hint's text and colour both follow this flag; the listener from initState() rebuilds
        // the page when the session sets or clears it.
        const bool invalid = session_->invalidHint()->value();
        hintStyle.color = orlith::toEngineColor(invalid ? scheme.error : scheme.onSurfaceVariant);
        engine::Text::Options text;
        text.style = hintStyle;
        text.align = engine::TextAlign::center;
        text.maxLines = 2;
        text.overflow = engine::TextOverflow::ellipsis;
        engine::SemanticsConfiguration live;
        // As a live region the hint is announced by a screen reader when it changes to the invalid
        // text.
        live.liveRegion = true;
        // The effect paints again on each tick of its animation. It has a painter and a
        // RepaintBoundary of its own so that the veil and the hint need not be drawn with it.
        std::vector<ViewPtr> parts{
            (ViewPtr)engine::Positioned::fill(
                make<engine::CustomPaint>(std::make_shared<ScannerOverlay>(
                    layout.window, withAlpha(orlith::toEngineColor(scheme.scrim), 0.6), radius))),
            engine::Positioned::fill(make<engine::RepaintBoundary>(
                make<engine::CustomPaint>(std::make_shared<ScanEffectPainter>(
                    effect_, layout.window, radius, colors, dpr, effectImages_)))),
            make<engine::Positioned>(
                engine::Positioned::Insets{layout.hint.left(),
                                           layout.hint.top(),
                                           {},
                                           {},
                                           layout.hint.width(),
                                           layout.hint.height()},
                make<engine::Semantics>(
                    live, make<engine::Text>(
                              invalid ? l10n.platformScanInvalid() : l10n.platformScanHint(), text,
                              engine::valueKey(QString::fromLatin1(ScanPage::kHintKey))))),
        };
        return make<engine::Stack>(std::move(parts), engine::Alignment::topLeft(),
                                   engine::StackFit::expand);
    }

    ViewPtr buildError(engine::BuildContext& c, const platform::ScannerError& error,
                       QMarginsF insets, const AppLocalizations& l10n) {
        auto self = weak(this);
        QString title = l10n.cameraUnavailable();
        std::optional<QString> message;
        ViewPtr action;
        auto illustration = illustrationOf(NullStatusIllustration::camera);
        // The button depends on what can help: the settings after a refusal, a retry after other
        // failures, and none where scanning is unsupported.
        switch (error.code) {
            case platform::ScannerErrorCode::permissionDenied:
                title = l10n.cameraPermissionRequired();
                message = l10n.cameraPermissionDesc();
                illustration = illustrationOf(NullStatusIllustration::permission);
                action = make<orlith::TonalButton>(orlith::TonalButtonSize::section,
                                                   ScanGlyphs::gear(), l10n.settings(), [self] {
                                                       if (auto* s = self.get(); s && s->mounted())
                                                           s->session().openSettings();
                                                   });
                break;
            case platform::ScannerErrorCode::unsupported:
                break;
            case platform::ScannerErrorCode::other:
                action = make<orlith::TonalButton>(orlith::TonalButtonSize::section,
                                                   ScanGlyphs::refresh(), l10n.retry(), [self] {
                                                       if (auto* s = self.get(); s && s->mounted())
                                                           s->session().start();
                                                   });
                break;
        }
        (void)c;
        // Starts 72 below the top inset, like the window in torchBelow(), and centres the message
        // in what remains.
        return make<engine::Padding>(
            engine::EdgeInsets{insets.left(), insets.top() + 72, insets.right(), insets.bottom()},
            make<engine::Center>(make<orlith::NullStatus>(title, illustration, message, action)));
    }

    ViewPtr buildTorch(engine::BuildContext& c) {
        const auto& scheme = *orlith::Theme::of(c)->colorScheme();
        const auto torch = scanner_->state().torch;
        const bool unavailable = torch == platform::TorchState::unavailable;
        const bool selected =
            torch == platform::TorchState::on || torch == platform::TorchState::automatic;
        const auto& glyph = torch == platform::TorchState::on ? ScanGlyphs::flashlightOn()
                            : torch == platform::TorchState::automatic
                                ? ScanGlyphs::flashlightAuto()
                                : ScanGlyphs::flashlight();
        const auto l10n = AppLocalizations::of(static_cast<engine::Element&>(c));
        auto self = weak(this);
        orlith::IconButton::Options b;
        if (!unavailable) {
            b.onPressed = [self] {
                if (auto* s = self.get(); s && s->mounted())
                    s->session().toggleTorch();
            };
        }
        const orlith::Color content = selected ? scheme.onPrimary : scheme.onSurface;
        b.icon = make<orlith::GlyphIcon>(glyph, orlith::GlyphIcon::Options{{}, 32.0, content});
        b.tooltip = l10n.torch();
        b.isSelected = selected;
        orlith::ButtonStyle style;
        style.fixedSize = engine::Size(64, 64);
        style.iconSize = 32;
        if (selected && !orlith::TonalButtonTheme::glassOf(c))
            style.backgroundColor = orlith::StateValue<orlith::Color>::all(scheme.primary);
        b.style = style;
        // An unavailable torch keeps its place in the tree but is invisible, takes no touches and
        // has no handler, so a torch that becomes available shows up at the next build.
        return make<engine::IgnorePointer>(
            make<engine::Opacity>(
                unavailable ? 0.0 : 1.0,
                make<engine::SizedBox>(
                    64.0, 64.0,
                    make<orlith::IconButton>(
                        std::move(b), engine::valueKey(QString::fromLatin1(ScanPage::kTorchKey))))),
            unavailable);
    }

    // Declared before session_, which points at the scanner: members are destroyed in reverse
    // order, so the scanner is let go after the session.
    std::shared_ptr<platform::BarcodeScanner> scanner_;
    std::unique_ptr<ScanSession> session_;
    base::Subscription stateChanges_;
    engine::ListenerId hintListener_{};
    engine::AnimationControllerPtr effect_;
    std::shared_ptr<ScanEffectImages> effectImages_ = std::make_shared<ScanEffectImages>();
    engine::AnimationControllerPtr cover_;
    engine::DoubleAnimationPtr coverCurve_;
    engine::PlatformEvents* events_ = nullptr;
    bool disableAnimations_ = false;
    // The callback uses session_, so it may fire only between initState() and dispose().
    RouteSettled settle_{*this, [this] { session_->routeSettled(); }};
};

}  // namespace

std::shared_ptr<engine::StateBase> ScanPage::createState() const {
    return std::make_shared<ScanPageState>();
}

// Opens the page and waits until its route is popped. `context` serves just to find the navigator
// before that wait. With a null scanner the page creates its own.
base::Task<std::optional<PlatformQrPayload>> openScanPage(
    engine::BuildContext& context, std::shared_ptr<platform::BarcodeScanner> scanner,
    ScanPage::PickFromAlbum pickFromAlbum) {
    auto* navigator = engine::Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // Owned jointly by this coroutine and the page's callback, which writes it before the pop.
    // Until then it holds the empty default that also stands for a page closed without a code.
    auto result = std::make_shared<ScanResult>();
    auto route = std::make_shared<orlith::FadePageRoute>(
        [scanner, pickFromAlbum, result](engine::BuildContext&) -> ViewPtr {
            return make<ScanPage>(scanner, pickFromAlbum,
                                  [result](const ScanResult& r) { *result = r; });
        },
        false);
    navigator->push(route);
    co_await route->popped();
    // A parsed platform code is handed on; other outcomes, picked album text included, come back
    // as nullopt.
    if (auto* payload = std::get_if<PlatformQrPayload>(result.get()))
        co_return *payload;
    co_return std::nullopt;
}

engine::ViewPtr PlatformScanEntry::build(engine::BuildContext& context) const {
    const auto l10n = AppLocalizations::of(static_cast<engine::Element&>(context));
    orlith::IconButtonData d;
    d.glyph = ScanGlyphs::qrCode();
    d.tooltip = l10n.platformScanTitle();
    engine::BuildContext* at = &context;
    // The action is copied out of ScreenLinks while building, so a press does no lookup of its
    // own.
    d.onPressed = std::make_shared<const std::function<void()>>(
        [at, open = ScreenLinks::of(context).signIn.openScanLogin] { open(*at); });
    return make<orlith::AppBarActionButton>(d);
}

}  // namespace velquin
