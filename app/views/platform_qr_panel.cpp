/*
 * Draws the side of a QR sign-in that shows the code, and drives that sign-in for as long as the
 * panel is mounted. The state starts the provider's notifier after a frame, redraws from the
 * provider's state, and cancels through the same notifier on disposal. A one-second tick rebuilds
 * the view so that the time left, computed from the wall clock, stays current between provider
 * changes. Phase and time left together decide whether the square holds the code or a status icon.
 * Reaching success calls the view's onSignedIn after the frame.
 */
#include "app/views/platform_qr_panel.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/providers/platform_qr_login.h"
#include "app/ui/brand_logo.h"
#include "app/ui/inline_message.h"
#include "app/ui/qr_code.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/simple/common.h"
#include "app/views/simple/style.h"
#include "base/executor.h"
#include "base/timer.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/typography.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::AppTextStyle;

// Both times are in seconds. With expiresAt 1000, a clock at 940 gives 60, while a clock at 1005
// gives 0 instead of -5. The upper bound keeps the result to three digits even if the local clock
// runs far behind. No code counts as no time left.
int64_t platformQrSecondsLeft(const std::optional<PlatformQrCode>& code, int64_t nowSeconds) {
    if (!code) {
        return 0;
    }
    return std::clamp<int64_t>(code->expiresAt - nowSeconds, 0, 999);
}

namespace {

namespace PlatformSignInGlyphs {

using orlith::GlyphRole;

// Like the other glyphs here, this is built on the first call and kept in a function-local static,
// so every rebuild gets the same pointer and the returned reference stays valid after the call.
const orlith::GlyphPtr& circularArrow() {
    static const orlith::GlyphPtr g =
        orlith::glyphOfPaths({{GlyphRole::line, "M19 12A7 7 0 1 1 16.9 7M17 3V7.2H12.8"}});
    return g;
}
// circularArrow mirrored about x = 12: each x becomes 24 - x (19 to 5, 16.9 to 7.1) and the arc's
// sweep flag flips from 1 to 0. A change to one shape has to be mirrored in the other to keep them
// a pair.
const orlith::GlyphPtr& reverseArrow() {
    static const orlith::GlyphPtr g =
        orlith::glyphOfPaths({{GlyphRole::line, "M5 12A7 7 0 1 0 7.1 7M7 3V7.2H11.2"}});
    return g;
}
const orlith::GlyphPtr& phone() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M8.5 3H15.5A1.5 1.5 0 0 1 17 4.5V19.5A1.5 1.5 0 0 1 15.5 21H8.5A1.5 1.5 0 0 1 7 "
         "19.5V4.5A1.5 1.5 0 0 1 8.5 3Z"},
        {GlyphRole::line, "M11 18H13"},
    });
    return g;
}
const orlith::GlyphPtr& checkCircle() {
    // The arc ends at 11.99, not 12, because an SVG arc whose start and end points coincide is not
    // drawn at all; Z closes the tiny gap.
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M12 3A9 9 0 1 1 11.99 3Z"},
        {GlyphRole::line, "M8 12.3L10.8 15L16 9.5"},
    });
    return g;
}
const orlith::GlyphPtr& cross() {
    static const orlith::GlyphPtr g =
        orlith::glyphOfPaths({{GlyphRole::line, "M6 6L18 18M18 6L6 18"}});
    return g;
}
const orlith::GlyphPtr& info() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M12 3A9 9 0 1 1 11.99 3Z"},
        {GlyphRole::line, "M12 11V16.5M12 7.6V7.8"},
    });
    return g;
}
const orlith::GlyphPtr& warning() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M12 3.5L21 19.5H3Z"},
        {GlyphRole::line, "M12 9.5V13.8M12 16.6V16.8"},
    });
    return g;
}

}  // namespace PlatformSignInGlyphs

struct QrStatus {
    orlith::GlyphPtr glyph;
    QString title;
    QString hint;
};

// The switch has no default, so a compiler that checks enum switches can point out a phase added
// later without a text.
QrStatus statusOf(const AppLocalizations& l10n, PlatformQrPhase phase) {
    namespace G = PlatformSignInGlyphs;
    switch (phase) {
        // The panel is idle until the start scheduled in initState runs, so idle already reads as
        // creating.
        case PlatformQrPhase::idle:
        case PlatformQrPhase::creating:
            return {G::circularArrow(), l10n.platformQrCreating(), l10n.platformQrCreatingHint()};
        case PlatformQrPhase::waiting:
            return {PlatformAuthGlyphs::qrCode(), l10n.platformQrWaiting(),
                    l10n.platformQrWaitingHint()};
        case PlatformQrPhase::scanned:
            return {G::phone(), l10n.platformQrScanned(), l10n.platformQrScannedHint()};
        case PlatformQrPhase::exchanging:
            return {G::circularArrow(), l10n.platformQrExchanging(),
                    l10n.platformQrExchangingHint()};
        case PlatformQrPhase::success:
            return {G::checkCircle(), l10n.platformQrApproved(), l10n.platformQrApprovedHint()};
        case PlatformQrPhase::cancelled:
            return {G::cross(), l10n.platformQrCancelled(), l10n.platformQrCancelledHint()};
        case PlatformQrPhase::expired:
            return {G::reverseArrow(), l10n.platformQrExpired(), l10n.platformQrExpiredHint()};
        case PlatformQrPhase::invalidated:
            return {G::phone(), l10n.platformQrInvalidated(), l10n.platformQrInvalidatedHint()};
        case PlatformQrPhase::needsPhoneConfirm:
            return {PlatformAuthGlyphs::devices(), l10n.platformQrNeedsConfirm(),
                    l10n.platformQrNeedsConfirmHint()};
        case PlatformQrPhase::unknown:
            return {G::info(), l10n.platformQrUnknown(), l10n.platformQrUnknownHint()};
        case PlatformQrPhase::conflict:
            return {PlatformAuthGlyphs::qrCode(), l10n.platformQrConflict(),
                    l10n.platformQrConflictHint()};
        case PlatformQrPhase::failed:
            break;
    }
    // Reached by failed through its break, and by any value outside the enum, so there is always a
    // glyph and a text to show.
    return {G::warning(), l10n.platformQrCreateFailed(), l10n.platformQrCreateFailedHint()};
}

ViewPtr textOf(QString text, engine::TextStyle style) {
    return simpleText(std::move(text), std::move(style), std::nullopt, engine::TextAlign::center);
}

ViewPtr gap(double height) {
    return make<engine::SizedBox>(std::nullopt, height);
}

// The callbacks hold this state weakly and test it before use, since frame callbacks, ticks and
// provider changes may arrive when it is already gone.
class QrPanelState final : public reactive::ConsumerState<PlatformQrPanel> {
public:
    void initState() override {
        // Holding shared ownership lets dispose and the refresh button reach the notifier without
        // going through ref().
        qr_ = ref().notifier(platformQrLoginProvider).shared_from_this();
        auto self = weak(this);
        ref().listen<PlatformQrState>(
            platformQrLoginProvider,
            [self](const std::optional<PlatformQrState>&, const PlatformQrState& now) {
                auto* s = self.get();
                if (s == nullptr || now.phase != PlatformQrPhase::success) {
                    return;
                }
                // The owner is told after the frame rather than from inside the provider's
                // notification. The panel may be removed in between, so the state and its mounted
                // flag are checked again.
                s->context().addPostFrameCallback([self] {
                    auto* s = self.get();
                    if (s != nullptr && s->mounted() && s->view().onSignedIn) {
                        s->view().onSignedIn();
                    }
                });
            });
        context().addPostFrameCallback([self] {
            if (auto* s = self.get(); s != nullptr && s->mounted()) {
                s->qr_->start().detach();
            }
        });
        // The empty setState only asks for a rebuild; build reads the clock itself, so a late or
        // missed tick cannot make the countdown drift.
        ticker_.startPeriodic(base::Millis(1000), [self] {
            if (auto* s = self.get(); s != nullptr && s->mounted()) {
                s->setState([] {});
            }
        });
    }
    // The ticker stops first, so no tick asks a state under disposal to rebuild. The cancel is
    // detached because dispose cannot wait for it, and it is issued whatever the phase, success
    // included.
    void dispose() override {
        ticker_.stop();
        if (qr_) {
            qr_->cancel().detach();
        }
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformQrState& state = ref.watch(platformQrLoginProvider);
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        // Whole seconds, to match expiresAt: 61,999 ms counts as 61.
        const int64_t now = base::Executor::current().clock().wallMillis() / 1000;
        const int64_t seconds = platformQrSecondsLeft(state.code, now);
        const QrStatus status = statusOf(l10n, state.phase);
        const bool live = state.code && state.phase != PlatformQrPhase::creating &&
                          state.phase != PlatformQrPhase::success;
        // The clock has the last word: at 0 seconds the code disappears on the next rebuild, even
        // if the phase still says waiting. A code with 30 seconds left in the waiting phase is
        // shown; the same code in the creating phase is not.
        const bool shown = live && seconds > 0;
        const bool following =
            state.phase == PlatformQrPhase::waiting || state.phase == PlatformQrPhase::scanned;

        orlith::GlyphIcon::Options icon;
        icon.size = 36;
        icon.color = scheme.primary;
        engine::Container::Options box;
        box.width = PlatformQrPanel::kSquare;
        box.height = PlatformQrPanel::kSquare;
        box.decoration = engine::BoxDecoration{};
        box.decoration->borderRadius = engine::Radius::circular(16);
        ViewPtr square;
        if (shown) {
            // White in every colour scheme, since scanners rely on dark modules against a light
            // ground; the padding keeps some of that ground around the symbol.
            box.decoration->color = QColor(Qt::white);
            box.padding = engine::EdgeInsets::all(4);
            square = make<engine::Container>(box, qrCode(state.code->payload()),
                                             engine::valueKey("qr-code"));
        } else {
            box.decoration->color = orlith::toEngineColor(orlith::SurfaceLevelExt::colorOf(
                orlith::SurfaceContext::raisedSurfaceLevel(context), scheme));
            std::vector<ViewPtr> layers{make<engine::Container>(
                box, make<engine::Center>(make<orlith::GlyphIcon>(status.glyph, icon)))};
            // Here live means that a code exists but its time is up, so the tile gets a veil with
            // the status icon on top. Without a code, or while creating or after success, the
            // plain tile stands alone.
            if (live) {
                engine::Container::Options veil;
                veil.color = orlith::toEngineColor(scheme.surface.withAlpha(0.88f));
                layers.push_back(engine::Positioned::fill(make<engine::Container>(
                    veil, make<engine::Center>(make<orlith::GlyphIcon>(status.glyph, icon)),
                    engine::valueKey("qr-veil"))));
            }
            // The veil has no corner radius of its own; the clip uses the tile's 16 so that the
            // veil does not stick out at the corners.
            square = make<engine::ClipRRect>(engine::Radius::circular(16),
                                             make<engine::Stack>(std::move(layers)));
        }

        std::vector<ViewPtr> items{make<engine::Center>(square), gap(18)};
        items.push_back(
            textOf(status.title, orlith::textStyleOf(context, AppTextStyle::headline, true)));
        items.push_back(gap(6));
        items.push_back(textOf(status.hint, platformAuthMuted(context, AppTextStyle::caption1)));
        // The message appears only while a code is waiting or scanned; in the other phases the
        // title and hint alone describe the outcome.
        if (state.message && following) {
            items.push_back(gap(12));
            items.push_back(make<InlineMessage>(*state.message, orlith::BannerLevel::error,
                                                engine::valueKey("qr-message")));
        }
        if (following && seconds > 0) {
            items.push_back(gap(8));
            engine::TextStyle light = orlith::textStyleOf(context, AppTextStyle::caption2);
            light.color = orlith::toEngineColor(scheme.outline);
            items.push_back(
                make<engine::KeyedSubtree>(textOf(l10n.platformQrExpiresIn(seconds), light),
                                           engine::valueKey("qr-countdown")));
        }
        if (state.canRestart()) {
            items.push_back(gap(16));
            SimpleActionButton::Options restart;
            restart.prominent = true;
            restart.glyph = PlatformSignInGlyphs::circularArrow();
            // The button captures its own shared pointer instead of this, so a press does not
            // depend on the panel state being alive.
            auto qr = qr_;
            restart.onPressed = [qr] { qr->start().detach(); };
            items.push_back(make<engine::Center>(make<SimpleActionButton>(
                l10n.platformQrRefresh(), std::move(restart), engine::valueKey("qr-refresh"))));
        }
        return engine::column(
            std::move(items),
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min),
            engine::valueKey("qr-panel"));
    }

private:
    // The code's symbol, encoded and painted once per grant: the same view on every tick, in
    // its own layer, so the countdown is all a tick lays out and paints again.
    ViewPtr qrCode(const std::string& payload) {
        // The null test covers the first call, when an empty payload would equal the initial
        // qrPayload_ and leave no view to return. Only a new payload rebuilds the view, so any
        // further input that should change its look has to join this condition.
        if (!qrView_ || payload != qrPayload_) {
            qrPayload_ = payload;
            qrView_ = make<engine::RepaintBoundary>(make<QrCodeView>(
                QString::fromStdString(payload), PlatformQrPanel::kCode, make<BrandLogo>(26.0)));
        }
        return qrView_;
    }

    std::shared_ptr<PlatformQrLogin> qr_;
    base::Timer ticker_;
    // The payload qrView_ was built from; the two must change together, or an old symbol would be
    // shown for a new code.
    std::string qrPayload_;
    ViewPtr qrView_;
};

}  // namespace

// Each state has its own ticker and cached symbol, while the progress of the sign-in is kept in
// platformQrLoginProvider.
std::shared_ptr<engine::StateBase> PlatformQrPanel::createState() const {
    return std::make_shared<QrPanelState>();
}

}  // namespace velquin
