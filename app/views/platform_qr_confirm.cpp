/*
 * Lets a signed-in phone approve or decline a desktop sign-in that it scanned as a QR code.
 * `openPlatformScanLogin` runs the scanner and pushes the confirm page, whose state loads the
 * scan, lets the user pick devices to sign out when the quota is full, and sends the approval.
 * After that a timer polls until the desktop has used the approval or it has lapsed. `phase_`,
 * `final_` and `error_` together decide what is drawn. The account's token is remembered when
 * loading starts and compared again before approving, declining or signing out.
 */
#include "app/views/platform_qr_confirm.h"

#include <QVariant>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/common/platform_account_api.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_session.h"
#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/platform_login.h"
#include "app/views/screen_links.h"
#include "app/views/simple/common.h"
#include "app/views/simple/style.h"
#include "base/executor.h"
#include "base/timer.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/typography.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::AppTextStyle;

// Without a session this only shows the sign-in page and ends when that page closes; scanning then
// takes another call. With one it scans first and pushes the confirm page only when a payload came
// back.
base::Task<void> openPlatformScanLogin(engine::BuildContext& context, reactive::ViewRef& ref) {
    reactive::Container* container = &ref.containerFor(platformAccountProvider);
    // The account is held by shared ownership so that it stays alive for the whole of this
    // coroutine.
    std::shared_ptr<PlatformAccount> account =
        container->notifier(platformAccountProvider).shared_from_this();
    if (!account->token()) {
        base::Task<QVariant> closed =
            orlith::BaseNavigator::push(context, make<PlatformLoginPage>());
        co_await std::move(closed);
        co_return;
    }
    // The scan can take as long as the user likes, and the calling view may disappear meanwhile.
    // The weak reference is resolved again after the co_await, and `context` itself is not used
    // past that point.
    engine::WeakRef<engine::Element> caller = context.weak();
    base::Task<std::optional<PlatformQrPayload>> scan =
        ScreenLinks::of(context).signIn.scan(context);
    const std::optional<PlatformQrPayload> payload = co_await std::move(scan);
    engine::Element* still = caller.get();
    if (!payload || still == nullptr || !still->mounted()) {
        co_return;
    }
    base::Task<QVariant> closed =
        orlith::BaseNavigator::push(*still, make<PlatformQrConfirmPage>(*payload));
    co_await std::move(closed);
}

namespace {

// The page starts in `loading` and goes to `ready` or `failed`. An approval leads from `ready` to
// `approved`, where polling runs, and from there to `done`, `cancelled` or `failed`. Declining
// leads to `cancelled` from either `ready` or `approved`.
enum class ConfirmPhase { loading, ready, approved, done, cancelled, failed };

ViewPtr stack(std::vector<ViewPtr> items, double spacing, engine::KeyPtr key = nullptr) {
    return engine::column(
        std::move(items),
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, spacing),
        std::move(key));
}

// State of the confirm page. Each request is a detached coroutine that may finish after the page
// has closed, so after a co_await it works through a weak `self` and checks `mounted()` before
// changing anything.
class ConfirmPageState final : public reactive::ConsumerState<PlatformQrConfirmPage> {
public:
    void initState() override { load().detach(); }
    void dispose() override {
        // The timer has to stop before the state goes away, otherwise it would keep ticking for a
        // closed page.
        poll_.stop();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        Scaffold::Options bar;
        return make<Scaffold>(
            make<SimplePageBody>(
                false, std::vector<ViewPtr>{desktopCard(context, l10n), content(context, l10n)}),
            l10n.platformConfirmTitle(), std::move(bar));
    }

private:
    // Reads the token afresh on each call, so the result can differ from `openToken_` once the
    // account has changed. It is empty when signed out.
    std::optional<std::string> token() { return ref().notifier(platformAccountProvider).token(); }
    std::shared_ptr<PlatformAccountApi> api() {
        std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
        return std::make_shared<PlatformAccountApi>(service->api(), service);
    }
    // Finds the device marked as this phone in the loaded summary. The pointer leads into `scan_`,
    // so it must not be kept across an assignment to `scan_`. No scan, no summary or no marked
    // device gives nullptr.
    const PlatformDevice* current() const {
        if (!scan_ || !scan_->deviceSummary) {
            return nullptr;
        }
        for (const PlatformDevice& d : scan_->deviceSummary->devices) {
            if (d.isCurrent) {
                return &d;
            }
        }
        return nullptr;
    }
    bool selfSelected() const {
        const PlatformDevice* me = current();
        return me != nullptr && selection_.count(me->id) > 0;
    }
    // How many devices must be signed out to make room for the desktop. With 3 used of 3 allowed
    // it is 3 + 1 - 3 = 1, with 5 of 3 it is 3, and with 1 of 3 the result of -1 is raised to 0.
    // The upper bound `used + 1` caps it if the limit is negative. An unlimited plan or a missing
    // summary needs none.
    int64_t need() const {
        if (!scan_ || !scan_->deviceSummary || scan_->deviceSummary->unlimited) {
            return 0;
        }
        const PlatformDeviceSummary& s = *scan_->deviceSummary;
        return std::clamp<int64_t>(s.used + 1 - s.limit, 0, s.used + 1);
    }
    // Selecting more devices than needed is allowed, fewer is not. If this phone is among them,
    // the separate acceptance must be ticked as well, since the approval will then end its own
    // session.
    bool canApprove() const {
        return int64_t(selection_.size()) >= need() && (!selfSelected() || selfAccepted_);
    }
    void close() {
        if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
            nav->pop();
        }
    }

    // -- view --

    ViewPtr desktopCard(engine::BuildContext& context, const AppLocalizations& l10n) {
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        orlith::GlyphIcon::Options icon;
        icon.size = 34;
        icon.color = scheme.primary;
        // Until the scan has loaded, or when it names no model, a general label stands in, so the
        // card can be drawn in every phase.
        const QString model = scan_ && !scan_->model.empty() ? QString::fromStdString(scan_->model)
                                                             : l10n.platformConfirmDesktop();
        std::vector<ViewPtr> lines{
            simpleText(model, orlith::textStyleOf(context, AppTextStyle::headline, true), 2)};
        if (scan_) {
            // Empty parts are left out before joining, so no stray separator appears: "14.5" and
            // "2.1" give "14.5 · v2.1", while a missing system version gives just "v2.1".
            QStringList parts;
            if (!scan_->osVersion.empty()) {
                parts << QString::fromStdString(scan_->osVersion);
            }
            if (!scan_->appVersion.empty()) {
                parts << QStringLiteral("v") + QString::fromStdString(scan_->appVersion);
            }
            lines.push_back(simpleText(parts.join(QStringLiteral(" · ")),
                                       platformAuthMuted(context, AppTextStyle::caption1), 1));
        }
        orlith::Card::Options card;
        card.passive = true;
        card.radius = 24;
        card.padding = engine::EdgeInsets::all(18);
        return make<orlith::Card>(
            card,
            stack({engine::row({make<orlith::GlyphIcon>(PlatformAuthGlyphs::computer(), icon),
                                make<engine::SizedBox>(14.0, std::nullopt),
                                make<engine::Expanded>(stack(std::move(lines), 2))}),
                   simpleText(l10n.platformConfirmHint(),
                              platformAuthMuted(context, AppTextStyle::body))},
                  12),
            engine::valueKey("confirm-desktop"));
    }

    ViewPtr closeButton(const AppLocalizations& l10n) {
        auto self = weak(this);
        orlith::LabelButtonOptions o;
        o.onTap = [self] {
            if (auto* s = self.get()) {
                s->close();
            }
        };
        return make<engine::Center>(make<orlith::TextButton>(
            std::move(o), simpleText(l10n.close(), {}), engine::valueKey("confirm-close")));
    }

    ViewPtr cancelButton(const AppLocalizations& l10n) {
        auto self = weak(this);
        orlith::LabelButtonOptions o;
        // While a request runs the button gets no handler, which keeps a second request from being
        // started on top of the first. `cancel` checks `busy_` again for itself.
        if (!busy_) {
            o.onTap = [self] {
                if (auto* s = self.get()) {
                    s->cancel().detach();
                }
            };
        }
        return make<engine::Center>(make<orlith::TextButton>(
            std::move(o), simpleText(l10n.cancel(), {}), engine::valueKey("confirm-cancel")));
    }

    // The order of these tests is part of the logic. A final message wins over an error left by an
    // earlier poll, and an error replaces the body in every phase except `ready`, where the form
    // shows it above its fields so the user can try again.
    ViewPtr content(engine::BuildContext& context, const AppLocalizations& l10n) {
        if (phase_ == ConfirmPhase::loading) {
            return make<engine::Padding>(engine::EdgeInsets::all(24),
                                         make<engine::Center>(make<orlith::ActivityIndicator>()));
        }
        if (final_) {
            return stack({make<InlineMessage>(*final_, orlith::BannerLevel::success,
                                              engine::valueKey("confirm-final")),
                          closeButton(l10n)},
                         16);
        }
        if (error_ && phase_ != ConfirmPhase::ready) {
            return stack({make<InlineMessage>(*error_, orlith::BannerLevel::error,
                                              engine::valueKey("confirm-error")),
                          closeButton(l10n)},
                         16);
        }
        if (phase_ == ConfirmPhase::approved) {
            return stack(
                {make<InlineMessage>(l10n.platformConfirmApprovedHint(), orlith::BannerLevel::info,
                                     engine::valueKey("confirm-approved")),
                 make<engine::Center>(make<orlith::ActivityIndicator>()), cancelButton(l10n)},
                16);
        }
        return form(context, l10n);
    }

    // Built for the `ready` phase. The device list and the self sign-out warning appear only when
    // room has to be made, so with a free slot the form comes down to the quota line and the two
    // buttons.
    ViewPtr form(engine::BuildContext& context, const AppLocalizations& l10n) {
        auto self = weak(this);
        std::vector<ViewPtr> items;
        if (error_) {
            items.push_back(make<InlineMessage>(*error_, orlith::BannerLevel::error,
                                                engine::valueKey("confirm-error")));
        }
        if (scan_ && scan_->deviceSummary) {
            const PlatformDeviceSummary& s = *scan_->deviceSummary;
            items.push_back(simpleText(s.unlimited ? l10n.platformDeviceUnlimitedHint()
                                                   : l10n.platformDeviceQuotaUsage(s.used, s.limit),
                                       platformAuthMuted(context, AppTextStyle::caption1)));
        }
        if (need() > 0) {
            items.push_back(simpleText(l10n.platformConfirmNeedsSelect(),
                                       platformAuthMuted(context, AppTextStyle::caption1)));
            items.push_back(deviceCard(context, l10n));
            if (selfSelected()) {
                items.push_back(make<InlineMessage>(l10n.platformConfirmSelfLogoutHint(),
                                                    orlith::BannerLevel::warning,
                                                    engine::valueKey("confirm-self-hint")));
                std::function<void(bool)> accept;
                // Without a handler the box cannot be changed, so the acceptance stays as it was
                // when the request was sent.
                if (!busy_) {
                    accept = [self](bool on) {
                        if (auto* s = self.get()) {
                            s->setState([s, on] { s->selfAccepted_ = on; });
                        }
                    };
                }
                items.push_back(ListItem::checkbox(
                    simpleText(l10n.platformConfirmSelfLogoutAccept(),
                               orlith::BuildContextExtension::listTitleStyle(context), 2),
                    selfAccepted_, std::move(accept), {}, engine::valueKey("confirm-self-accept")));
            }
        }
        orlith::LabelButtonOptions approve;
        // The approve button works only when the selection satisfies `canApprove`. Each tick goes
        // through `setState`, so the condition is evaluated again on the next build.
        if (!busy_ && canApprove()) {
            approve.onTap = [self] {
                if (auto* s = self.get()) {
                    s->confirm().detach();
                }
            };
        }
        approve.style = platformAuthButtonStyle(context);
        items.push_back(make<orlith::FilledButton>(
            std::move(approve),
            simpleText(busy_ ? l10n.platformConfirmBusy() : l10n.platformConfirmAction(), {}, 1),
            engine::valueKey("confirm-approve")));
        items.push_back(cancelButton(l10n));
        return stack(std::move(items), 14, engine::valueKey("confirm-form"));
    }

    // Expects a loaded scan with a device summary, which it reads without checking. `form` ensures
    // this by calling it only when `need()` is above zero, and `need()` is zero without a summary.
    ViewPtr deviceCard(engine::BuildContext& context, const AppLocalizations& l10n) {
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        auto self = weak(this);
        std::vector<ViewPtr> rows;
        for (const PlatformDevice& device : scan_->deviceSummary->devices) {
            if (!rows.empty()) {
                rows.push_back(make<orlith::Divider>(1.0));
            }
            orlith::GlyphIcon::Options icon;
            icon.size = 20;
            icon.color = scheme.onSurfaceVariant;
            std::vector<ViewPtr> title{make<engine::Flexible>(
                simpleText(QString::fromStdString(device.model),
                           orlith::BuildContextExtension::listTitleStyle(context), 1))};
            if (device.isCurrent) {
                engine::TextStyle tag = orlith::textStyleOf(context, AppTextStyle::caption1, true);
                tag.color = orlith::toEngineColor(scheme.primary);
                title.push_back(make<engine::SizedBox>(8.0, std::nullopt));
                title.push_back(simpleText(l10n.platformDeviceCurrent(), tag, 1));
            }
            ListItem::Parts parts;
            parts.leading = make<orlith::GlyphIcon>(PlatformAuthGlyphs::devices(), icon);
            parts.subtitle =
                simpleText(QString::fromStdString(device.osVersion),
                           orlith::BuildContextExtension::listSubtitleStyle(context), 1);
            std::function<void(bool)> change;
            if (!busy_) {
                // The id is copied because `device` refers into `scan_`, which a later answer from
                // the server can replace before the box is tapped.
                const int64_t id = device.id;
                change = [self, id](bool on) {
                    if (auto* s = self.get()) {
                        s->setState([s, id, on] {
                            if (on) {
                                s->selection_.insert(id);
                            } else {
                                s->selection_.erase(id);
                            }
                            // Taking this phone out of the selection also withdraws the
                            // acceptance, so selecting it again asks for a fresh confirmation.
                            // Without this an old tick would carry over unseen.
                            if (!s->selfSelected()) {
                                s->selfAccepted_ = false;
                            }
                        });
                    }
                };
            }
            rows.push_back(ListItem::checkbox(
                engine::row(std::move(title)), selection_.count(device.id) > 0, std::move(change),
                std::move(parts),
                engine::valueKey(QStringLiteral("confirm-device-%1").arg(device.id))));
        }
        orlith::Card::Options card;
        card.passive = true;
        card.radius = 20;
        return make<orlith::Card>(card, stack(std::move(rows), 0),
                                  engine::valueKey("confirm-devices"));
    }

    // -- work --

    base::Task<void> load() {
        auto self = weak(this);
        const std::optional<std::string> token = this->token();
        if (!token) {
            setState([this] {
                phase_ = ConfirmPhase::failed;
                error_ = AppLocalizations::of(context()).platformScanLoginRequired();
            });
            co_return;
        }
        // The session the page opened under; a later sign-in as someone else must not
        // approve, decline or sign out under this scan.
        openToken_ = token;
        std::shared_ptr<PlatformAccountApi> api = this->api();
        try {
            base::Task<PlatformQrScan> scan = api->scanQr(*token, view().payload);
            PlatformQrScan answer = co_await std::move(scan);
            // The answer may arrive after the page has closed; from here on only `s` is used, and
            // only once it is known to be mounted.
            auto* s = self.get();
            if (s == nullptr || !s->mounted()) {
                co_return;
            }
            s->setState([s, &answer] {
                s->scan_ = std::move(answer);
                s->phase_ = ConfirmPhase::ready;
                s->error_.reset();
            });
        } catch (const PlatformApiException& e) {
            if (auto* s = self.get(); s != nullptr && s->mounted()) {
                const QString message = e.message();
                s->setState([s, &message] {
                    s->phase_ = ConfirmPhase::failed;
                    s->error_ = message;
                });
            }
        }
    }

    // False, ending the page failed, when the account's session is no longer the one the
    // page opened under.
    bool sameSession(const std::optional<std::string>& token) {
        // Both sides are optional and compare by content, so a sign-out counts as a change just as
        // a different token does.
        if (token == openToken_) {
            return true;
        }
        stopAs(ConfirmPhase::failed, AppLocalizations::of(context()).platformSessionInvalid(),
               std::nullopt);
        return false;
    }

    // Sends the approval with the chosen device ids. Success starts the polling; a failure goes
    // back to the form with a message, and when the quota was the reason also with a new device
    // list.
    base::Task<void> confirm() {
        const std::optional<std::string> token = this->token();
        if (!token || busy_ || !sameSession(token)) {
            co_return;
        }
        auto self = weak(this);
        // Setting `busy_` before the request takes the handlers off the buttons and checkboxes, so
        // the selection sent is still the one held when the answer comes.
        setState([this] {
            busy_ = true;
            error_.reset();
        });
        std::shared_ptr<PlatformAccountApi> api = this->api();
        std::vector<int64_t> ids(selection_.begin(), selection_.end());
        // The failure is stored and handled below the try block, so one mounted check serves both
        // outcomes.
        std::optional<PlatformApiException> failure;
        try {
            base::Task<PlatformQrStatus> run =
                api->confirmQr(*token, view().payload, std::move(ids), selfSelected());
            co_await std::move(run);
        } catch (const PlatformApiException& e) {
            failure = e;
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        if (!failure) {
            s->setState([s] {
                // `busy_` is released here because the waiting view has a cancel button of its
                // own, which must respond while polling runs.
                s->phase_ = ConfirmPhase::approved;
                s->busy_ = false;
            });
            s->startPolling();
            co_return;
        }
        s->setState([s, &failure] {
            s->busy_ = false;
            // The quota can fill up between the scan and the approval. The error's data then
            // serves as a new scan, so the user can choose again without scanning the code a
            // second time.
            if (failure->code() == u"DEVICE_LIMIT_EXCEEDED" && failure->data()) {
                base::Json map = {{"state", "scanned"},
                                  {"requires_reselection", true},
                                  {"desktop",
                                   {{"platform", s->scan_ ? s->scan_->platform : ""},
                                    {"model", s->scan_ ? s->scan_->model : ""},
                                    {"os_version", s->scan_ ? s->scan_->osVersion : ""},
                                    {"app_version", s->scan_ ? s->scan_->appVersion : ""}}}};
                // The server's fields are laid over the defaults built above: a key it sends
                // replaces the default, and one it leaves out keeps the value from the earlier
                // scan.
                for (auto it = failure->data()->begin(); it != failure->data()->end(); ++it) {
                    map[it.key()] = it.value();
                }
                try {
                    // `scan_` is assigned only after parsing has succeeded, so data that cannot be
                    // parsed leaves the earlier scan in place.
                    s->scan_ = PlatformQrScan::fromJson(map);
                } catch (...) {
                }
                // The old choice belongs to the earlier device list, so it is dropped together
                // with the acceptance and the user selects again.
                s->selection_.clear();
                s->selfAccepted_ = false;
                s->error_ = AppLocalizations::of(s->context()).platformConfirmNeedsSelect();
            } else {
                s->error_ = failure->message();
            }
        });
    }

    // Records the start before the timer runs, since `checkResult` measures the time limit from
    // it. The timer callback holds a weak reference and skips its turn once the page is gone.
    void startPolling() {
        pollStarted_ = base::Executor::current().clock().nowMillis();
        auto self = weak(this);
        poll_.startPeriodic(base::Millis(PlatformQrConfirmPage::kPollMs), [self] {
            if (auto* s = self.get(); s != nullptr && s->mounted()) {
                s->checkResult().detach();
            }
        });
    }

    // Ends the page in a given phase and stops the polling first, so no further tick starts a
    // request. Arguments left as nullopt keep the present `error_` or `final_`. The callback
    // captures locals by reference and so relies on `setState` running it before it returns.
    void stopAs(ConfirmPhase phase, std::optional<QString> error, std::optional<QString> final) {
        poll_.stop();
        setState([&] {
            phase_ = phase;
            if (error) {
                error_ = std::move(error);
            }
            if (final) {
                final_ = std::move(final);
            }
        });
    }

    // One poll. The time limit is tested before the request is sent, so an approval that the
    // desktop does not use in time ends with the expiry message.
    base::Task<void> checkResult() {
        auto self = weak(this);
        const AppLocalizations l10n = AppLocalizations::of(context());
        if (base::Executor::current().clock().nowMillis() - pollStarted_ >=
            PlatformQrConfirmPage::kPollLimitMs) {
            stopAs(ConfirmPhase::failed, l10n.platformQrExpiredHint(), std::nullopt);
            co_return;
        }
        std::shared_ptr<PlatformAccountApi> api = this->api();
        std::optional<PlatformQrStatus> status;
        std::optional<PlatformApiException> failure;
        try {
            base::Task<PlatformQrStatus> run = api->qrScanStatus(view().payload);
            status = co_await std::move(run);
        } catch (const PlatformApiException& e) {
            failure = e;
        }
        auto* s = self.get();
        // The phase may have changed while the request was under way, for instance because the
        // user cancelled. A late answer is then dropped instead of overwriting the result on
        // screen.
        if (s == nullptr || !s->mounted() || s->phase_ != ConfirmPhase::approved) {
            co_return;
        }
        if (failure) {
            // An expired grant cannot recover, so polling ends. Any other failure just shows its
            // message and leaves the timer running, and the next tick asks again.
            if (failure->code() == u"GRANT_EXPIRED") {
                s->stopAs(ConfirmPhase::failed, l10n.platformQrExpiredHint(), std::nullopt);
            } else {
                const QString message = failure->message();
                s->setState([s, &message] { s->error_ = message; });
            }
            co_return;
        }
        // The three states handled here are final. With any other state nothing changes and the
        // next tick asks again.
        if (status->state == "consumed") {
            // Polling stops before the finishing step, which may wait for a sign-out; otherwise
            // new polls would start during that wait.
            s->poll_.stop();
            base::Task<void> finish = s->finishConsumed();
            co_await std::move(finish);
        } else if (status->state == "cancelled") {
            s->stopAs(ConfirmPhase::cancelled, std::nullopt, l10n.platformQrCancelled());
        } else if (status->state == "invalidated") {
            s->stopAs(ConfirmPhase::failed, l10n.platformQrInvalidatedHint(), std::nullopt);
        }
    }

    base::Task<void> finishConsumed() {
        auto self = weak(this);
        // Whether this phone was selected is settled before the co_await, because it also decides
        // the closing message after the sign-out.
        const bool me = selfSelected();
        const AppLocalizations l10n = AppLocalizations::of(context());
        // Only the session that approved signs out here, never one that replaced it.
        if (me && token() == openToken_) {
            std::shared_ptr<PlatformAccount> account =
                ref().notifier(platformAccountProvider).shared_from_this();
            base::Task<void> out = account->logout(false);
            co_await std::move(out);
        }
        // The sign-out may take the page down with it, so the state is looked up again before the
        // result is shown.
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        s->setState([s, me, &l10n] {
            s->phase_ = ConfirmPhase::done;
            s->final_ = me ? l10n.platformConfirmDoneSelf() : l10n.platformConfirmDone();
            s->error_.reset();
        });
    }

    // Declines the sign-in on the server, from the form or while waiting after an approval. The
    // page is marked as cancelled only once the server has accepted it.
    base::Task<void> cancel() {
        const std::optional<std::string> token = this->token();
        if (!token || busy_ || !sameSession(token)) {
            co_return;
        }
        auto self = weak(this);
        const AppLocalizations l10n = AppLocalizations::of(context());
        setState([this] { busy_ = true; });
        std::shared_ptr<PlatformAccountApi> api = this->api();
        std::optional<QString> failure;
        try {
            base::Task<PlatformQrStatus> run = api->cancelMobileQr(*token, view().payload);
            co_await std::move(run);
        } catch (const PlatformApiException& e) {
            failure = e.message();
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        // A failed attempt leaves `phase_` and the timer alone, so polling begun by an earlier
        // approval goes on and can still bring the page to its result.
        if (failure) {
            s->setState([s, &failure] {
                s->busy_ = false;
                s->error_ = failure;
            });
            co_return;
        }
        // With the server's agreement there is nothing left to wait for. The changed phase also
        // makes `checkResult` ignore a poll that is still under way.
        s->poll_.stop();
        s->setState([s, &l10n] {
            s->phase_ = ConfirmPhase::cancelled;
            s->final_ = l10n.platformQrCancelled();
            s->busy_ = false;
        });
    }

    ConfirmPhase phase_ = ConfirmPhase::loading;
    std::optional<PlatformQrScan> scan_;
    // Ids of the devices to sign out. It is left in place after the approval because
    // `finishConsumed` reads it to learn whether this phone was among them.
    std::set<int64_t> selection_;
    bool selfAccepted_ = false;
    // True while an approval or a decline is being sent; both check it on entry, so at most one of
    // them runs at a time.
    bool busy_ = false;
    std::optional<QString> error_;
    // The closing message. Once set, it takes precedence over `error_` and leaves the close button
    // as the only control below the desktop card.
    std::optional<QString> final_;
    // Set once, when loading begins with a session, and not changed afterwards; without a session
    // it stays empty.
    std::optional<std::string> openToken_;
    base::Timer poll_;
    // Clock reading in milliseconds at the moment polling began; it has no meaning before an
    // approval.
    int64_t pollStarted_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformQrConfirmPage::createState() const {
    return std::make_shared<ConfirmPageState>();
}

}  // namespace velquin
