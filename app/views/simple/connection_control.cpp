#include "app/views/simple/connection_control.h"

#include "app/common/util/datetime.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/actions/simple_connection.h"
#include "app/providers/app.h"
#include "app/providers/platform_account.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "app/state.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/views/screen_links.h"
#include "app/views/simple/account.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/navigation.h"
#include "engine/views/basic.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/tooltip.h"

namespace velquin {

ConnectionDecision decideConnectionControl(const ConnectionControlInputs& in) {
    const bool busy = in.actionLoading || in.coreConnecting;
    if (!in.started) {
        const bool syncing = in.restoring || (in.accountBusy && !in.canConnect);
        if (syncing) {
            return {ConnectionLabel::syncStep, true, ConnectionTap::none};
        }
        const bool noLine = !in.groupsEmpty && !in.hasCurrentGroup;
        if (!in.canConnect || noLine) {
            if (!in.signedIn) {
                return {ConnectionLabel::signIn, false, ConnectionTap::signIn};
            }
            const bool planUsable = !in.hasSubscription || in.subscriptionActive;
            if (planUsable) {
                return {ConnectionLabel::retry, false, ConnectionTap::refreshAccount};
            }
            return {ConnectionLabel::accountAction, false, ConnectionTap::openStore};
        }
    }
    if (busy) {
        return {ConnectionLabel::connecting, true, ConnectionTap::none};
    }
    if (in.started) {
        return {ConnectionLabel::disconnect, false, ConnectionTap::toggle};
    }
    return {ConnectionLabel::connect, false, ConnectionTap::toggle};
}

QString connectionLabelText(ConnectionLabel label, const std::optional<PlatformSyncStep>& step,
                            const SimpleAccountPresentation& account,
                            const AppLocalizations& l10n) {
    switch (label) {
        case ConnectionLabel::syncStep:
            return step ? PlatformSyncStepL10n::label(*step) : l10n.loading();
        case ConnectionLabel::signIn:
            return l10n.platformSignInToConnect();
        case ConnectionLabel::retry:
            return l10n.retry();
        case ConnectionLabel::accountAction:
            return account.actionLabel(l10n);
        case ConnectionLabel::connecting:
            return l10n.connecting();
        case ConnectionLabel::disconnect:
            return l10n.simpleDisconnect();
        case ConnectionLabel::connect:
            return l10n.simpleConnect();
    }
    return {};
}

namespace {

using engine::make;
using engine::ViewPtr;

void refreshAccount(reactive::ViewRef& ref) {
    PlatformAccount* account = &ref.notifier(platformAccountProvider);
    globalState().safeRunVoid([account]() { return account->refresh(); }).detach();
}

}  // namespace

ViewPtr SimpleConnectionControl::build(engine::BuildContext& context,
                                       reactive::ViewRef& ref) const {
    ConnectionControlInputs in;
    in.started = ref.watch(isStartProvider);
    in.actionLoading = ref.watch(simpleConnectionActionProvider).isLoading();
    in.coreConnecting = ref.watch(coreStatusProvider) == CoreStatus::connecting;
    const SimpleAccountPresentation presentation = watchSimpleAccount(ref);
    std::optional<PlatformSyncStep> step;
    if (!in.started) {
        const PlatformAccountState& state = ref.watch(platformAccountProvider);
        PlatformAccount& account = ref.notifier(platformAccountProvider);
        in.restoring = state.restoring;
        in.accountBusy = state.busy;
        step = state.step;
        in.canConnect = account.canConnect();
        in.signedIn = account.token().has_value();
        in.hasSubscription = state.subscription.has_value();
        in.subscriptionActive =
            state.subscription && state.subscription->active(now().millisSinceEpoch() / 1000);
        in.groupsEmpty = ref.watch(groupsProvider).empty();
        in.hasCurrentGroup = ref.watch(simpleCurrentGroupProvider).has_value();
    }
    const ConnectionDecision d = decideConnectionControl(in);
    const AppLocalizations l10n = AppLocalizations::of(context);
    std::function<void()> onTap;
    switch (d.tap) {
        case ConnectionTap::none:
            break;
        case ConnectionTap::toggle:
            onTap = [&ref] { ref.notifier(simpleConnectionActionProvider).toggle().detach(); };
            break;
        case ConnectionTap::signIn:
            onTap = [&context, open = ScreenLinks::of(context).signIn.openLogin] { open(context); };
            break;
        case ConnectionTap::refreshAccount:
            onTap = [&ref] { refreshAccount(ref); };
            break;
        case ConnectionTap::openStore:
            onTap = [&context, &ref] { openSimpleStore(context, ref); };
            break;
    }
    return builder(connectionLabelText(d.label, step, presentation, l10n), d.busy,
                   std::move(onTap));
}

ViewPtr SimpleConnectionButton::build(engine::BuildContext&, reactive::ViewRef& ref) const {
    const bool started = ref.watch(isStartProvider);
    return make<SimpleConnectionControl>(
        [started](const QString& label, bool busy, std::function<void()> onTap) -> ViewPtr {
            ViewPtr content;
            if (busy) {
                content = make<engine::RepaintBoundary>(make<orlith::ActivityIndicator>(24.0));
            } else {
                orlith::GlyphIcon::Options o;
                o.size = 26;
                o.fill = 1;
                content = make<orlith::GlyphIcon>(AppGlyphs::playPause(started ? 1 : 0), o);
            }
            orlith::ButtonStyle::From style;
            style.minimumSize = engine::Size(56, 56);
            style.fixedSize = engine::Size(56, 56);
            style.padding = orlith::EdgeInsetsGeometry::of(engine::EdgeInsets{});
            orlith::LabelButtonOptions o;
            // While it connects, a press does nothing but the button keeps the keyboard focus.
            o.onTap = onTap ? std::move(onTap) : busy ? std::function<void()>([] {}) : nullptr;
            o.style = orlith::ButtonStyle::from(style);
            return make<orlith::Tooltip>(
                label, make<orlith::FilledButton>(o, std::move(content),
                                                  engine::valueKey("simple-connect-button")));
        });
}

}  // namespace velquin
