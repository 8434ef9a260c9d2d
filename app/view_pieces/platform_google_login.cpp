/*
 * Draws the Google part of the sign-in form and runs the sign-in behind it. A submit reads the
 * installation's fields, gets an authorisation through the browser, joins both with the stored
 * invitation and exchanges them for a session, which the account then adopts. If the service wants
 * the e-mail verified first, the authorisation is kept and a second submit sends it again with the
 * mailed code. Every asynchronous step may resume after a cancel or after the view is gone, so the
 * view's state is looked up again through a weak reference and checked against a generation
 * counter before it is touched. The browser, invitation store and authorise step are reached
 * through providers that hold functions.
 */
#include "app/view_pieces/platform_google_login.h"

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "app/common/platform_account_api.h"
#include "app/common/platform_config.h"
#include "app/common/preferences.h"
#include "app/common/shell/dialog.h"
#include "app/common/util/json_read.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_public.h"
#include "app/providers/platform_session.h"
#include "app/ui/app_image.h"
#include "app/ui/inline_message.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/simple/style.h"
#include "base/cancellation.h"
#include "base/delay.h"
#include "base/executor.h"
#include "engine/views/basic.h"
#include "engine/views/exclude_semantics.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/typography.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::AppTextStyle;

const reactive::Provider<PlatformGoogleAuthorize> platformGoogleAuthProvider(
    "platformGoogleAuthProvider", [](reactive::Ref&) -> PlatformGoogleAuthorize {
        // One PlatformGoogleAuth serves every call. The function below captures its shared
        // pointer, so it lives as long as someone holds that function; submit() keeps a copy for
        // the whole attempt.
        auto google = std::make_shared<PlatformGoogleAuth>(
            [](std::string url) { return PlatformGoogleAuth::openWithDesktop(std::move(url)); },
            []() -> base::Task<void> { co_return; });
        using Fn = PlatformGoogleAuthorize::element_type;
        return std::make_shared<Fn>([google](std::shared_ptr<PlatformAccountApi> api,
                                             base::Json fields, base::CancellationToken cancel,
                                             bool terms, bool registering) {
            return google->authorize(std::move(api), std::move(fields), cancel, terms, registering);
        });
    });

// Yields an opener instead of a store because the preferences load asynchronously; the work is
// done when a caller awaits the result.
const reactive::Provider<PlatformInviteStoreOpener> platformInviteStoreProvider(
    "platformInviteStoreProvider", [](reactive::Ref&) -> PlatformInviteStoreOpener {
        return std::make_shared<
            const std::function<base::Task<std::shared_ptr<PlatformInviteStore>>()>>(
            []() -> base::Task<std::shared_ptr<PlatformInviteStore>> {
                // The cache is static, so it outlives the provider's value. It is keyed by the
                // first API origin, read anew on each call: with origins A and B the store for A
                // is used, and if the configuration later begins with B, another store is opened.
                static std::map<std::string, std::shared_ptr<PlatformInviteStore>> stores;
                PlatformConfigPtr config = globalPlatformConfig();
                const std::string origin =
                    config && !config->apiOrigins.empty() ? config->apiOrigins.front() : "";
                if (auto it = stores.find(origin); it != stores.end()) {
                    co_return it->second;
                }
                SharedPreferences* prefs = co_await Preferences::instance().shared();
                // Throwing before the map is written means a failed open leaves no entry, so the
                // next call tries again. During a submit the error ends up as the message under
                // the button.
                if (!prefs) {
                    throw std::runtime_error("the preferences store is unavailable");
                }
                auto store = std::make_shared<PlatformInviteStore>(prefs, origin);
                stores[origin] = store;
                co_return store;
            });
    });

const reactive::Provider<PlatformExternalBrowser> platformExternalBrowserProvider(
    "platformExternalBrowserProvider", [](reactive::Ref&) -> PlatformExternalBrowser {
        return std::make_shared<const std::function<base::Task<bool>(QString)>>(
            [](QString url) -> base::Task<bool> {
                // An address that fails the check gives false without any launch, the same result
                // type a caller gets from the launch itself.
                if (!isOpenableUrl(url)) {
                    co_return false;
                }
                co_return co_await PlatformGoogleAuth::openWithDesktop(url.toStdString());
            });
    });

namespace {

// Everything but a real boolean true under google_login_desktop.enabled counts as off: no value
// yet, a value that is not an object, or {"enabled": 1}. The type checks come before get<bool>(),
// which would throw on another type during a build.
bool googleEnabled(const reactive::AsyncValue<base::Json>& options) {
    const auto& value = options.valueOrNull();
    if (!value || !value->is_object()) {
        return false;
    }
    auto it = value->find("google_login_desktop");
    if (it == value->end() || !it->is_object()) {
        return false;
    }
    auto enabled = it->find("enabled");
    return enabled != it->end() && enabled->is_boolean() && enabled->get<bool>();
}

// A failure after which a new authorisation is worth a try: the browser wait timed out or
// the service no longer knows the authorisation.
bool retryable(std::exception_ptr error) {
    // An exception_ptr can only be examined by rethrowing it, so `error` must not be null. Status
    // 401 or 410 gives true, 422 gives false, and unrelated exceptions fall through to false.
    try {
        std::rethrow_exception(error);
    } catch (const GoogleSignInTimeout&) {
        return true;
    } catch (const PlatformApiException& e) {
        return e.statusCode() == 401 || e.statusCode() == 410;
    } catch (...) {
    }
    return false;
}

// Moves between three situations: idle, busy with a submit, and waiting for a mailed code
// (verifyEmail_ set). busy_ and sendingCode_ exclude each other, because submit() and sendCode()
// both refuse to start while either is set.
class GoogleLoginState final : public reactive::ConsumerState<PlatformGoogleLogin> {
public:
    void dispose() override {
        // Makes a pending submit stale before its token is cancelled, so that whatever the
        // cancellation wakes finds it is no longer current.
        ++generation_;
        if (cancel_) {
            cancel_->cancel();
        }
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        // Watching, not reading, makes the section appear or vanish when the public configuration
        // changes. Until it says otherwise the section takes no room.
        if (!googleEnabled(ref.watch(platformPublicConfigProvider))) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformGoogleLogin::Options& o = view().options;
        const engine::TextStyle caption = platformAuthMuted(context, AppTextStyle::caption1);
        // The button callbacks hold a weak reference, since a tap handler or its detached task can
        // outlast this state.
        auto self = weak(this);
        std::vector<ViewPtr> items;
        items.push_back(
            engine::row({make<engine::Expanded>(make<orlith::Divider>()),
                         make<engine::Padding>(engine::EdgeInsets::symmetric(12, 0),
                                               simpleText(l10n.platformGoogleDivider(), caption)),
                         make<engine::Expanded>(make<orlith::Divider>())}));
        if (verifyEmail_) {
            items.push_back(simpleText(l10n.platformGoogleVerifyEmail(*verifyEmail_), caption));
            orlith::LabelButtonOptions send;
            if (!busy_ && !sendingCode_) {
                send.onTap = [self] {
                    if (auto* s = self.get()) {
                        s->sendCode().detach();
                    }
                };
            }
            items.push_back(make<PlatformAuthField>(
                platformEmailCodeField(
                    context, code_,
                    make<orlith::TextButton>(std::move(send), simpleText(l10n.platformSendCode()),
                                             engine::valueKey("google-send-code"))),
                engine::valueKey("google-code")));
        }
        orlith::LabelButtonOptions submit;
        // Registration also needs the accepted terms. submit() repeats these checks, because the
        // handler may run after the conditions it was built under have changed.
        if (!o.disabled && !busy_ && !sendingCode_ && (!o.registration || o.termsAccepted)) {
            submit.onTap = [self] {
                if (auto* s = self.get()) {
                    s->submit().detach();
                }
            };
        }
        submit.style = platformAuthButtonStyle(context);
        // While the browser is out, the button is a progress notice rather than a control:
        // a spinner in place of the logo, the instruction in the readable colour, and a live
        // region that reads it out instead of a disabled button.
        if (busy_) {
            const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
            submit.style->foregroundColor =
                orlith::StateValue<orlith::Color>::all(scheme.onSurfaceVariant);
            submit.icon = make<engine::SizedBox>(20.0, 20.0, make<orlith::ActivityIndicator>(18.0));
        } else {
            submit.icon = make<engine::SizedBox>(
                20.0, 20.0,
                make<AppImage>(
                    ImageSource::asset(QStringLiteral("assets/images/google-signin.png")), 20.0));
        }
        const QString label = busy_          ? l10n.platformGoogleWaiting()
                              : verifyEmail_ ? l10n.platformLogin()
                                             : l10n.platformGoogleContinue();
        ViewPtr button = make<orlith::OutlinedButton>(std::move(submit), simpleText(label),
                                                      engine::valueKey("google-submit"));
        if (busy_) {
            engine::SemanticsConfiguration waiting;
            waiting.liveRegion = true;
            waiting.label = label;
            // The button's own semantics are excluded so that the label is announced once, by the
            // live region around it.
            button = make<engine::Semantics>(waiting, make<engine::ExcludeSemantics>(button));
        }
        items.push_back(std::move(button));
        if (o.registration && !o.termsAccepted) {
            items.push_back(simpleText(l10n.platformGoogleTermsHint(), caption, std::nullopt,
                                       engine::TextAlign::center));
        }
        // Cancel stays available after the busy phase while an authorisation is held, for instance
        // during the code step, so the user can drop it and start with another account. It has no
        // handler while a code is being sent.
        if (busy_ || authorization_) {
            orlith::LabelButtonOptions cancel;
            if (!sendingCode_) {
                cancel.onTap = [self] {
                    if (auto* s = self.get()) {
                        s->cancelLogin();
                    }
                };
            }
            items.push_back(make<engine::Center>(make<orlith::TextButton>(
                std::move(cancel), simpleText(l10n.cancel()), engine::valueKey("google-cancel"))));
        }
        if (message_) {
            items.push_back(make<InlineMessage>(*message_, orlith::BannerLevel::error,
                                                engine::valueKey("google-message")));
        }
        return engine::column(std::move(items),
                              engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::stretch,
                                                   engine::MainAxisSize::min, 12),
                              engine::valueKey("google-login"));
    }

private:
    // Tells a resumed coroutine whether it still owns the state. A submit that took generation 5
    // finds 6 after cancelLogin() and must leave the fields and the busy flag alone.
    bool current(int64_t generation) const { return mounted() && generation == generation_; }
    void reportBusy(bool busy) {
        if (view().options.onBusy) {
            view().options.onBusy(busy);
        }
    }
    std::shared_ptr<PlatformService> service() { return ref().read(platformApiProvider); }

    // Logs out a session nobody will use. It is static and owns its arguments, so it can run
    // detached after the state is gone; failures are swallowed because no caller is left to
    // receive them.
    static base::Task<void> revoke(std::shared_ptr<PlatformService> service, std::string token) {
        try {
            PlatformAccountApi api(service->api(), service);
            base::Task<void> out = api.logoutDevice(std::move(token));
            co_await std::move(out);
        } catch (...) {
        }
    }

    base::Task<void> submit() {
        // A copy, because the view may be given new options during the awaits: the whole attempt
        // uses the terms and invite code as they were at the tap. The callbacks after the awaits
        // are taken from the current view instead.
        const PlatformGoogleLogin::Options o = view().options;
        if (busy_ || sendingCode_ || o.disabled || (o.registration && !o.termsAccepted)) {
            co_return;
        }
        // Taking a new generation and cancelling the previous source ends the hold of earlier work
        // before this attempt changes any state.
        const int64_t generation = ++generation_;
        if (cancel_) {
            cancel_->cancel();
        }
        cancel_.emplace();
        const base::CancellationToken token = cancel_->token();
        setState([this] {
            busy_ = true;
            message_.reset();
        });
        if (o.onInviteError) {
            o.onInviteError(std::nullopt);
        }
        reportBusy(true);

        auto self = weak(this);
        // These locals own what the attempt needs, so the calls below stay valid across awaits
        // even if the state is destroyed meanwhile.
        std::shared_ptr<PlatformService> service = this->service();
        auto api = std::make_shared<PlatformAccountApi>(service->api(), service);
        PlatformGoogleAuthorize google = ref().read(platformGoogleAuthProvider);
        PlatformInviteStoreOpener invites = ref().read(platformInviteStoreProvider);
        std::shared_ptr<PlatformAccount> account =
            ref().notifier(platformAccountProvider).shared_from_this();
        std::exception_ptr failure;
        std::optional<base::Json> result;
        try {
            // The installation's fields are read once and reused by the retries and by the submit
            // that carries the code; cancelLogin() drops them.
            if (!fields_) {
                auto installation = ref().read(platformInstallationSourceProvider);
                base::Task<base::Json> read = installation->fields();
                base::Json fields = co_await std::move(read);
                auto* s = self.get();
                if (s == nullptr || !s->current(generation)) {
                    co_return;
                }
                s->fields_ = std::move(fields);
            }
            // The attempt number only sets the waiting time. The loop ends by a successful
            // exchange, an error not worth a retry, a cancelled token or a stale generation.
            for (int attempt = 0;; ++attempt) {
                auto* s = self.get();
                if (s == nullptr || !s->current(generation) || token.isCancelled()) {
                    // Leaves the loop without a result instead of returning, so that an attempt
                    // that was cancelled but is still current reaches finish() and clears the busy
                    // state.
                    break;
                }
                std::exception_ptr tryFailure;
                try {
                    // An authorisation left from an earlier submit is reused, which is how the
                    // code step avoids opening the browser a second time.
                    if (!s->authorization_) {
                        base::Task<base::Json> authorize =
                            (*google)(api, *s->fields_, token, o.termsAccepted, o.registration);
                        base::Json got = co_await std::move(authorize);
                        s = self.get();
                        if (s == nullptr || !s->current(generation) || token.isCancelled()) {
                            break;
                        }
                        s->authorization_ = std::move(got);
                    }
                    std::shared_ptr<PlatformInviteStore> store;
                    std::map<std::string, std::string> invitation;
                    {
                        base::Task<std::shared_ptr<PlatformInviteStore>> open = (*invites)();
                        store = co_await std::move(open);
                        base::Task<std::map<std::string, std::string>> pick =
                            store->selection(o.inviteCode.toStdString(), o.registration);
                        invitation = co_await std::move(pick);
                    }
                    s = self.get();
                    if (s == nullptr || !s->current(generation)) {
                        co_return;
                    }
                    // Later writes win when keys coincide: the authorisation comes first, then the
                    // invitation, the terms, the mailed code and last the installation's fields. A
                    // key present in both the invitation and the fields is sent with the fields'
                    // value.
                    base::Json body = *s->authorization_;
                    for (const auto& [k, v] : invitation) {
                        body[k] = v;
                    }
                    body["accepted_terms"] = o.termsAccepted;
                    if (s->verifyEmail_) {
                        body["email_code"] = s->code_->text().trimmed().toStdString();
                    }
                    for (auto it = s->fields_->begin(); it != s->fields_->end(); ++it) {
                        body[it.key()] = it.value();
                    }
                    base::Task<base::Json> exchange = api->googleExchange(std::move(body), token);
                    result = co_await std::move(exchange);
                    break;
                } catch (...) {
                    // The error is only stored here because co_await is not allowed inside a catch
                    // handler, and the retry below has to wait.
                    tryFailure = std::current_exception();
                }
                if (!retryable(tryFailure)) {
                    std::rethrow_exception(tryFailure);
                }
                s = self.get();
                if (s == nullptr || !s->current(generation)) {
                    co_return;
                }
                // The next round must authorise from the start; keeping the refused authorisation
                // would send the same one again.
                s->authorization_.reset();
                if (!token.isCancelled()) {
                    try {
                        co_await base::delay(base::Millis(PlatformGoogleLogin::backoffMs(attempt)),
                                             token);
                    } catch (const base::CancelledException&) {
                    }
                }
            }
            auto* s = self.get();
            const bool live = s != nullptr && s->current(generation) && !token.isCancelled();
            // The service has answered, but the user has cancelled or left. If the answer carries
            // a session it is revoked, so it does not stay open unused; an answer without
            // auth_data has nothing to revoke. The busy state is not touched here.
            if (result && !live) {
                const std::string auth = readString(*result, "auth_data", "");
                if (!auth.empty()) {
                    revoke(service, auth).detach();
                }
                co_return;
            }
            if (result) {
                // No session yet. authorization_ is deliberately left in place, and setting
                // verifyEmail_ makes the code field appear and the next submit add email_code.
                if (readBool(*result, "requires_email_verification", false)) {
                    const QString email = QString::fromStdString(readString(*result, "email", ""));
                    s->setState([s, &email] { s->verifyEmail_ = email; });
                } else {
                    const PlatformAuthSession session = PlatformAuthSession::fromJson(*result);
                    try {
                        base::Task<void> adopt = account->adoptSession(session);
                        co_await std::move(adopt);
                    } catch (...) {
                        // The service holds a session that the account failed to take over, so it
                        // is revoked before the error goes on to the outer handler. It is detached
                        // because a handler cannot await.
                        revoke(service, session.authData).detach();
                        throw;
                    }
                    // A new account has used up the stored invitation; an existing user's sign-in
                    // leaves it stored. This runs before the check for a live view, so the
                    // invitation is cleared even if the view has gone by then.
                    if (readBool(*result, "is_new_user", false)) {
                        base::Task<std::shared_ptr<PlatformInviteStore>> open = (*invites)();
                        std::shared_ptr<PlatformInviteStore> store = co_await std::move(open);
                        base::Task<void> clear = store->clear();
                        co_await std::move(clear);
                    }
                    s = self.get();
                    if (s == nullptr || !s->current(generation)) {
                        co_return;
                    }
                    s->authorization_.reset();
                    // Adoption may return without the account holding a token, and in that case
                    // the page is not told that sign-in succeeded.
                    if (account->token() && s->view().options.onSignedIn) {
                        s->view().options.onSignedIn();
                    }
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Looked up again because onSignedIn may have removed this view.
        auto* s = self.get();
        if (s == nullptr || !s->current(generation)) {
            co_return;
        }
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const PlatformApiException& e) {
                s->reportBusy(false);
                // When the account takes the error over as a login limit, no message is shown
                // here. onBusy receives false twice on this path, from the line above and from
                // finish(), so it has to accept repeats.
                if (account->acceptLoginLimit(e)) {
                    s->finish();
                    co_return;
                }
                // After these codes the authorisation is of no further use. Other errors, such as
                // 422, keep it, so a mistyped code can be corrected and sent again without the
                // browser.
                if (e.statusCode() == 401 || e.statusCode() == 410) {
                    s->authorization_.reset();
                }
                const auto& errors = e.errors();
                // An invite code error goes to the form that owns that input, if it listens;
                // otherwise the general message is shown. Only the first entry is passed on:
                // ["Expired"] gives Expired, while an entry that is not a string is passed as its
                // JSON text.
                auto invite = errors.is_object() ? errors.find("invite_code") : errors.end();
                if (invite != errors.end() && invite->is_array() && !invite->empty() &&
                    s->view().options.onInviteError) {
                    const base::Json& first = invite->front();
                    s->view().options.onInviteError(QString::fromStdString(
                        first.is_string() ? first.get<std::string>() : first.dump()));
                } else {
                    // Set without setState; the rebuild comes from finish() below, which every
                    // path with a message reaches.
                    s->message_ = e.message();
                }
            } catch (...) {
                s->message_ = platformErrorText(std::current_exception());
            }
        }
        s->finish();
    }

    // Ends an attempt that is still current. The rebuild it requests also shows any message set
    // just before.
    void finish() {
        setState([this] { busy_ = false; });
        reportBusy(false);
    }

    void cancelLogin() {
        // Raised before the cancellation, so that a submit woken by it already counts as stale and
        // cannot write over the reset below.
        ++generation_;
        if (cancel_) {
            cancel_->cancel();
        }
        authorization_.reset();
        // The fields are dropped too, so the next submit reads them again. lastCodeSent_ is kept,
        // so cancelling does not shorten the wait between codes.
        fields_.reset();
        code_->clear();
        setState([this] {
            busy_ = false;
            verifyEmail_.reset();
            message_.reset();
        });
        reportBusy(false);
    }

    // Does not take a new generation: while sendingCode_ is set, submit() refuses and the cancel
    // button has no handler, so checking that the view is mounted is enough after the await.
    base::Task<void> sendCode() {
        if (busy_ || sendingCode_ || !verifyEmail_) {
            co_return;
        }
        // Fetched before the await, since the context may no longer be usable afterwards.
        const AppLocalizations l10n = AppLocalizations::of(context());
        const int64_t now = base::Executor::current().clock().nowMillis();
        // Within the cooldown the notice is shown again without a request. The comparison is
        // strict, so a tap exactly kCodeCooldownMs after the last sent code does send. Only a
        // successful send sets the time, so a failed one can be repeated at once.
        if (lastCodeSent_ && now - *lastCodeSent_ < PlatformGoogleLogin::kCodeCooldownMs) {
            setState([this, &l10n] { message_ = l10n.platformCodeSent(); });
            co_return;
        }
        setState([this] {
            sendingCode_ = true;
            message_.reset();
        });
        reportBusy(true);
        if (cancel_) {
            cancel_->cancel();
        }
        // A fresh source is needed because a cancelled one would stop the new request at once.
        // dispose() cancels it if the view goes away during the send.
        cancel_.emplace();
        auto self = weak(this);
        std::shared_ptr<PlatformService> service = this->service();
        auto api = std::make_shared<PlatformAccountApi>(service->api(), service);
        std::exception_ptr failure;
        try {
            base::Task<void> send =
                api->sendEmailCode(verifyEmail_->toStdString(), cancel_->token());
            co_await std::move(send);
        } catch (...) {
            failure = std::current_exception();
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        s->setState([s, &failure, &l10n] {
            if (failure) {
                s->message_ = platformErrorText(failure);
            } else {
                s->lastCodeSent_ = base::Executor::current().clock().nowMillis();
                s->message_ = l10n.platformCodeSent();
            }
            // Cleared after success and failure alike; left set, it would keep the submit, send
            // and cancel buttons without handlers.
            s->sendingCode_ = false;
        });
        s->reportBusy(false);
    }

    engine::TextEditingControllerPtr code_ = std::make_shared<engine::TextEditingController>();
    // Shared by submit() and sendCode(), and replaced at the start of each; it always belongs to
    // the latest of the two.
    std::optional<base::CancellationSource> cancel_;
    // What the browser step returned. It outlives a single submit on purpose and is dropped on
    // success, on cancel, or when the service refuses it with 401 or 410.
    std::optional<base::Json> authorization_;
    std::optional<base::Json> fields_;
    // Having a value is what marks the code step: it shows the field, changes the button's label
    // and allows sendCode().
    std::optional<QString> verifyEmail_;
    std::optional<QString> message_;
    bool busy_ = false;
    bool sendingCode_ = false;
    // Goes up on submit, cancel and dispose and never down, so a number taken by an earlier
    // attempt cannot become current again.
    int64_t generation_ = 0;
    // Executor clock time in milliseconds of the last code sent successfully; absent until then,
    // which lets the first send through.
    std::optional<int64_t> lastCodeSent_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformGoogleLogin::createState() const {
    return std::make_shared<GoogleLoginState>();
}

}  // namespace velquin
