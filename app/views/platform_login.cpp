/*
 * Gates actions behind a signed-in account and shows the sign-in page when no token exists. The
 * gate pushes the page, waits for it to close and then asks the account for its token, so the
 * value the page pops with does not decide the answer. The page's state switches between a QR
 * panel and a password form, and gives way to a device-limit panel when the account reports one.
 * Saved logins are loaded on opening, fill the form, and are written back after a password sign-in
 * succeeds. Coroutines and callbacks reach the state through weak handles, because the page can
 * close while they wait.
 */
#include "app/views/platform_login.h"

#include <QVariant>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_session.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/view_pieces/platform_login_limit.h"
#include "app/views/screen_links.h"
#include "app/views/simple/style.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/typography.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::AppTextStyle;

// ---- the gate ----

base::Task<bool> ensurePlatformLogin(engine::BuildContext& context, reactive::ViewRef& ref) {
    // The account is taken as a shared pointer before the first suspension, so it can still be
    // asked for its token if the caller's element is gone. Neither `context` nor `ref` is touched
    // after the await.
    reactive::Container* container = &ref.containerFor(platformAccountProvider);
    std::shared_ptr<PlatformAccount> account =
        container->notifier(platformAccountProvider).shared_from_this();
    // With a token already present no page is pushed and the answer comes at once.
    if (account->token()) {
        co_return true;
    }
    engine::WeakRef<engine::Element> caller = context.weak();
    engine::ViewPtr page = make<PlatformLoginPage>();
    base::Task<QVariant> closed = orlith::BaseNavigator::push(context, page);
    co_await std::move(closed);
    engine::Element* still = caller.get();
    // Closing the page by going back gives false unless a token has arrived meanwhile. A caller
    // that has left the tree also gets false, even when the sign-in succeeded, so it does not go
    // on with a dead context.
    co_return still != nullptr && still->mounted() && account->token().has_value();
}

// Runs `action` after the gate answers true. `action` is taken by value, so the closure stays in
// this coroutine's frame until its task ends; an empty one still goes through sign-in and then
// does nothing. Exceptions from the action are not caught here.
base::Task<void> runPlatformLoginAction(engine::BuildContext& context, reactive::ViewRef& ref,
                                        std::function<base::Task<void>()> action) {
    engine::WeakRef<engine::Element> caller = context.weak();
    base::Task<bool> gate = ensurePlatformLogin(context, ref);
    const bool signedIn = co_await std::move(gate);
    engine::Element* still = caller.get();
    if (!signedIn || still == nullptr || !still->mounted() || !action) {
        co_return;
    }
    base::Task<void> run = action();
    co_await std::move(run);
}

// ---- the page ----

namespace {

// A failing record keeps the sign-in; secure storage is the only place a login is kept.
base::Task<void> recordQuietly(std::shared_ptr<PlatformLoginStore> store, std::string email,
                               std::string password, bool remember) {
    // The arguments are owned copies, so this can run detached and finish after the page has gone.
    // Making the task sits inside the try as well, which covers a throw before the first await.
    try {
        base::Task<void> record = store->record(std::move(email), std::move(password), remember);
        co_await std::move(record);
    } catch (...) {
    }
}

// The login submitted but not yet recorded. It waits for the account to accept the sign-in,
// possibly through the device-limit panel, since the password field has been emptied by then.
struct PendingLogin {
    std::string email;
    std::string password;  // empty unless remember is on
    bool remember = false;
};

// State of the login page. `busy_` and `googleBusy_` mark a sign-in running from this page, while
// the account's own state supplies the step, the limit and a third busy flag.
class LoginPageState final : public reactive::ConsumerState<PlatformLoginPage> {
public:
    void initState() override {
        // The store has to be read before `restoreLogin()`, which copies `store_` when it starts.
        // The email listener is also in place by then, so a prefill triggers it and relies on
        // `selecting_` to silence it.
        store_ = ref().read(platformLoginStoreProvider);
        auto self = weak(this);
        emailListener_ = engine::ListenerHandle(email_, [self] {
            if (auto* s = self.get()) {
                s->emailChanged();
            }
        });
        restoreLogin().detach();
    }
    void dispose() override {
        // Drops the waiting password along with the page. A `login()` still in flight finds the
        // state unmounted afterwards and records nothing.
        pending_.reset();
        emailListener_ = engine::ListenerHandle();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformAccountState& state = ref.watch(platformAccountProvider);
        const bool configured = ref.watch(platformConfiguredProvider);
        // Before the account reports a step, the label is the same as for the sign-in step; later
        // steps use their own text.
        const QString label = !state.step || *state.step == PlatformSyncStep::signIn
                                  ? l10n.platformSigningIn()
                                  : PlatformSyncStepL10n::label(*state.step);
        ViewPtr content;
        // The limit panel replaces tabs and form together. Its first callback cancels and returns
        // to the form, the second completes the sign-in that `login()` left open with `pending_`
        // still set.
        if (state.loginLimit) {
            auto self = weak(this);
            content = make<PlatformLoginLimitPanel>(
                *state.loginLimit,
                [self] {
                    if (auto* s = self.get()) {
                        s->cancelLimit();
                    }
                },
                [self] {
                    if (auto* s = self.get()) {
                        s->finishPasswordLogin();
                    }
                });
        } else {
            std::vector<ViewPtr> items{tabs(context, l10n)};
            items.push_back(make<engine::SizedBox>(std::nullopt, 20.0));
            items.push_back(qr_ ? qrContent() : passwordContent(context, l10n, state, configured));
            content = engine::column(std::move(items),
                                     engine::columnConfig(engine::MainAxisAlignment::start,
                                                          engine::CrossAxisAlignment::stretch,
                                                          engine::MainAxisSize::min));
        }
        Scaffold::Options bar;
        bar.titleView = make<PlatformAuthBrand>();
        ViewPtr page =
            make<Scaffold>(make<PlatformAuthLayout>(l10n.platformAuthWelcome(),
                                                    l10n.platformLoginRequired(), content),
                           l10n.platformLogin(), std::move(bar));
        // The progress cover follows `busy_` alone; a running Google sign-in or a busy account
        // locks the form's controls without it.
        return make<PlatformAuthProgress>(busy_, label, page);
    }

private:
    // Reads the account afresh, for callbacks that fire after the last build, when the `lock`
    // value captured there may be out of date.
    bool locked() { return busy_ || googleBusy_ || ref().read(platformAccountProvider).busy; }
    bool signedIn() { return ref().notifier(platformAccountProvider).token().has_value(); }
    // Shared exit for the password, QR, Google and registration or recovery paths. Without a
    // navigator it does nothing.
    void popTrue() {
        if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
            nav->pop(QVariant(true));
        }
    }

    // -- tabs --

    ViewPtr tab(engine::BuildContext& context, const QString& text, const orlith::GlyphPtr& glyph,
                bool selected, bool toQr, const char* key) {
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        const orlith::Color color = selected ? scheme.primary : scheme.onSurfaceVariant;
        orlith::GlyphIcon::Options icon;
        icon.size = 18;
        icon.color = color;
        engine::TextStyle style = orlith::textStyleOf(context, AppTextStyle::subheadline, selected);
        style.color = orlith::toEngineColor(color);
        engine::Container::Options bar;
        bar.height = 2;
        // The unselected tab keeps its bar at height 2 with alpha 0, so switching tabs changes the
        // colour but not the layout.
        bar.color =
            orlith::toEngineColor(selected ? scheme.primary : scheme.primary.withAlpha(0.0f));
        auto self = weak(this);
        // A control the keyboard reaches and presses, with the kit's halo and ring.
        orlith::PressRegion::Options tap;
        tap.onPressed = [self, toQr] {
            if (auto* s = self.get()) {
                s->selectTab(toQr);
            }
        };
        tap.shape = orlith::AppShape::all(8);
        tap.overlay.emplace(orlith::PressOverlay::standard());
        engine::SemanticsConfiguration sem;
        // Icon and text are merged into one node, so a screen reader meets a single button with
        // its selected state.
        sem.isButton = true;
        sem.isSelected = selected;
        sem.mergesDescendants = true;
        return make<engine::Expanded>(make<engine::Semantics>(
            sem,
            make<orlith::FocusRing>(
                orlith::AppShape::all(8),
                make<orlith::PressRegion>(
                    tap,
                    engine::column(
                        {make<engine::Padding>(
                             engine::EdgeInsets::symmetric(8, 10),
                             engine::row({make<orlith::GlyphIcon>(glyph, icon),
                                          make<engine::SizedBox>(6.0, std::nullopt),
                                          make<engine::Flexible>(simpleText(text, style, 1))},
                                         engine::rowConfig(engine::MainAxisAlignment::center))),
                         make<engine::Container>(bar)},
                        engine::columnConfig(engine::MainAxisAlignment::start,
                                             engine::CrossAxisAlignment::stretch,
                                             engine::MainAxisSize::min)))),
            engine::valueKey(key)));
    }
    ViewPtr tabs(engine::BuildContext& context, const AppLocalizations& l10n) {
        // The two tabs get opposite tests of `qr_`, so exactly one is selected at a time.
        return engine::row({tab(context, l10n.platformLoginPasswordTab(), PlatformAuthGlyphs::key(),
                                !qr_, false, "login-tab-password"),
                            tab(context, l10n.platformLoginQrTab(), PlatformAuthGlyphs::qrCode(),
                                qr_, true, "login-tab-qr")});
    }
    // Ignores a tap on the current tab and a switch during a sign-in started here, which would
    // otherwise remove the form that shows its outcome. Typed text survives a switch because the
    // controllers belong to the state, not to the fields.
    void selectTab(bool qr) {
        if (busy_ || googleBusy_ || qr == qr_) {
            return;
        }
        setState([this, qr] { qr_ = qr; });
    }

    ViewPtr qrContent() {
        auto self = weak(this);
        return ScreenLinks::of(context()).signIn.qrPanel([self] {
            // `popTrue()` looks up the navigator through `context()`, so the state must still be
            // mounted, not merely alive.
            if (auto* s = self.get(); s && s->mounted()) {
                s->popTrue();
            }
        });
    }

    // -- the password form --

    ViewPtr passwordContent(engine::BuildContext& context, const AppLocalizations& l10n,
                            const PlatformAccountState& state, bool configured) {
        // Without a configured platform the message stands in place of the whole form, so there is
        // nothing to submit.
        if (!configured) {
            return make<InlineMessage>(l10n.platformNotConfigured(), orlith::BannerLevel::error,
                                       engine::valueKey("login-not-configured"));
        }
        // The same three conditions as `locked()`, but taken from the watched state, so the form
        // is rebuilt when the account becomes busy or idle.
        const bool lock = busy_ || googleBusy_ || state.busy;
        auto self = weak(this);
        std::vector<ViewPtr> items;

        PlatformEmailField::Options email;
        email.controller = email_;
        email.focusNode = &emailFocus_;
        email.history = history_;
        email.autofillHints = {QStringLiteral("username"), QStringLiteral("email")};
        email.onChosen = [self](const QString& chosen) {
            if (auto* s = self.get()) {
                s->chosen(chosen);
            }
        };
        email.onSubmitted = [self] {
            if (auto* s = self.get()) {
                s->passwordFocus_.requestFocus();
            }
        };
        // `IgnorePointer` stops taps and clicks but not the keyboard, which is why the password
        // field's submit handler checks `locked()` itself.
        items.push_back(make<engine::IgnorePointer>(
            make<PlatformEmailField>(std::move(email), engine::valueKey("login-email")), lock));

        PlatformAuthField::Options password;
        password.controller = password_;
        password.hintText = l10n.platformPassword();
        password.glyph = PlatformAuthGlyphs::padlock();
        password.focusNode = &passwordFocus_;
        password.password = true;
        password.textInputAction = orlith::TextInputAction::done;
        password.autofillHints = {QStringLiteral("password")};
        password.onSubmitted = [self](const QString&) {
            if (auto* s = self.get(); s && !s->locked()) {
                s->login().detach();
            }
        };
        items.push_back(make<engine::IgnorePointer>(
            make<PlatformAuthField>(std::move(password), engine::valueKey("login-password")),
            lock));

        items.push_back(rememberRow(context, l10n, lock));
        if (error_) {
            items.push_back(make<InlineMessage>(*error_, orlith::BannerLevel::error,
                                                engine::valueKey("login-error")));
        }
        orlith::LabelButtonOptions submit;
        if (!lock) {
            submit.onTap = [self] {
                if (auto* s = self.get()) {
                    s->login().detach();
                }
            };
        }
        submit.style = platformAuthButtonStyle(context);
        items.push_back(make<orlith::FilledButton>(std::move(submit),
                                                   simpleText(l10n.platformLogin(), {}, 1),
                                                   engine::valueKey("login-submit")));
        ScreenLinks::SignIn::Google google;
        // `googleBusy_` is left out, unlike in `lock`: that flag comes from this control through
        // `onBusy`, and its own run should not switch it off.
        google.enabled = !busy_ && !state.busy;
        google.onSignedIn = [self] {
            if (auto* s = self.get(); s && s->mounted()) {
                s->popTrue();
            }
        };
        google.onBusy = [self](bool busy) {
            if (auto* s = self.get(); s && s->mounted()) {
                s->setState([s, busy] { s->googleBusy_ = busy; });
            }
        };
        items.push_back(ScreenLinks::of(context).signIn.google(std::move(google)));
        orlith::LabelButtonOptions create;
        if (!lock) {
            create.onTap = [self] {
                if (auto* s = self.get()) {
                    s->openAuth(true).detach();
                }
            };
        }
        items.push_back(make<engine::Center>(
            make<orlith::TextButton>(std::move(create), simpleText(l10n.platformRegister(), {}, 1),
                                     engine::valueKey("login-register"))));
        return engine::column(std::move(items),
                              engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::stretch,
                                                   engine::MainAxisSize::min, 14));
    }

    ViewPtr rememberRow(engine::BuildContext& context, const AppLocalizations& l10n, bool lock) {
        auto self = weak(this);
        orlith::LabelButtonOptions toggle;
        if (!lock) {
            toggle.onTap = [self] {
                if (auto* s = self.get()) {
                    // The new value is worked out when the tap happens, so it negates the current
                    // `remember_` rather than the one from the last build.
                    s->setRememberPassword(!s->remember_).detach();
                }
            };
        }
        orlith::ButtonStyle plain;
        const orlith::Color label = orlith::BuildContextExtension::colorScheme(context).onSurface;
        // Keeps the label in the normal text colour while enabled; returning no value when
        // disabled leaves that state to the button's default colour. The colour is captured by
        // value because the resolver is called after this function has returned.
        plain.foregroundColor = orlith::StateValue<orlith::Color>(
            [label](orlith::InteractionStates states) -> std::optional<orlith::Color> {
                if (states.has(orlith::InteractionState::disabled)) {
                    return std::nullopt;
                }
                return label;
            });
        toggle.style = plain;
        engine::SemanticsConfiguration sem;
        sem.isChecked = remember_;
        sem.annotatesChild = true;
        // The row is the check box for a screen reader; the box drawn in it is a picture.
        engine::SemanticsConfiguration picture;
        picture.isHidden = true;
        // The inner box takes no focus, pointer or semantics and its callback is empty, so the
        // surrounding button is the one place that toggles the setting.
        ViewPtr box = make<engine::Semantics>(
            picture, engine::excludeFocus(make<engine::IgnorePointer>(make<engine::SizedBox>(
                         22.0, 22.0, make<orlith::Checkbox>(remember_, [](bool) {})))));
        ViewPtr rememberButton = make<engine::Semantics>(
            sem,
            make<orlith::TextButton>(
                std::move(toggle),
                engine::row(
                    {box, make<engine::SizedBox>(8.0, std::nullopt),
                     make<engine::Flexible>(simpleText(l10n.platformRememberPassword(), {}, 1))},
                    engine::rowConfig(engine::MainAxisAlignment::start,
                                      engine::CrossAxisAlignment::center,
                                      engine::MainAxisSize::min)),
                engine::valueKey("login-remember")));
        orlith::LabelButtonOptions forgot;
        if (!lock) {
            forgot.onTap = [self] {
                if (auto* s = self.get()) {
                    s->openAuth(false).detach();
                }
            };
        }
        return engine::row({make<engine::Flexible>(rememberButton),
                            make<orlith::TextButton>(
                                std::move(forgot), simpleText(l10n.platformForgotPassword(), {}, 1),
                                engine::valueKey("login-forgot"))},
                           engine::rowConfig(engine::MainAxisAlignment::spaceBetween));
    }

    // -- saved logins --

    base::Task<void> restoreLogin() {
        auto self = weak(this);
        // A local copy keeps the store alive across the await even if the page is disposed
        // meanwhile.
        std::shared_ptr<PlatformLoginStore> store = store_;
        std::vector<SavedPlatformLogin> list;
        bool loaded = false;
        if (store) {
            try {
                base::Task<std::vector<SavedPlatformLogin>> load = store->load();
                list = co_await std::move(load);
                loaded = true;
            } catch (...) {
            }
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        // `saved_` is assigned first because `emails()` reads it. After a failed load or without a
        // store, both end up empty, and `history_` then holds an empty list instead of no value.
        s->setState([s, &list] {
            s->saved_ = list;
            s->history_ = s->emails();
        });
        // Prefills the first saved login only if the user has not started: both fields empty and
        // neither focused. Loading takes time, and a late prefill would overwrite what is being
        // typed. Focus is not moved, so opening the page does not jump to the password.
        if (loaded && !list.empty() && s->email_->text().isEmpty() &&
            s->password_->text().isEmpty() && !s->emailFocus_.hasFocus() &&
            !s->passwordFocus_.hasFocus()) {
            s->selectLogin(list.front(), false);
        }
    }

    std::vector<QString> emails() const {
        std::vector<QString> out;
        for (const SavedPlatformLogin& login : saved_) {
            out.push_back(QString::fromStdString(login.email));
        }
        return out;
    }

    // `key` must already be trimmed and in lower case, since only the stored side is lowered here:
    // a stored "Ann" matches "ann" but not "Ann" or " ann". The first match wins, and the caller
    // gets a copy.
    std::optional<SavedPlatformLogin> savedLogin(const QString& key) const {
        for (const SavedPlatformLogin& login : saved_) {
            if (QString::fromStdString(login.email).toLower() == key) {
                return login;
            }
        }
        return std::nullopt;
    }

    // Puts a saved login into the form. A login without a saved password empties the password
    // field, so nothing from the previous account stays behind, and the remember box follows
    // whether a password was saved.
    void selectLogin(const SavedPlatformLogin& login, bool focusPassword) {
        const QString email = QString::fromStdString(login.email);
        // The flag keeps `emailChanged()` out while both fields are written. As that handler is
        // skipped, `lastEmailKey_` is set by hand; otherwise the next notification, such as a
        // caret move, would look like a new email and clear the password.
        selecting_ = true;
        email_->setValue({email, engine::TextSelection::collapsed(int(email.size())), {}});
        lastEmailKey_ = email.toLower();
        password_->setText(login.password ? QString::fromStdString(*login.password) : QString());
        selecting_ = false;
        setState([this, &login] { remember_ = login.password.has_value(); });
        if (focusPassword) {
            passwordFocus_.requestFocus();
        }
    }

    // Keeps the password tied to the email it belongs to. Typing a space after "ann" leaves the
    // key at "ann" and the password alone; deleting a letter gives "an", so the password is
    // cleared and then refilled if "an" has a saved one.
    void emailChanged() {
        if (selecting_) {
            return;
        }
        const QString key = email_->text().trimmed().toLower();
        if (key == lastEmailKey_) {
            return;
        }
        lastEmailKey_ = key;
        password_->clear();
        const std::optional<SavedPlatformLogin> login = savedLogin(key);
        if (login && login->password) {
            password_->setText(QString::fromStdString(*login->password));
        }
        // An unknown email leaves the remember choice as the user set it.
        if (login) {
            setState([this, &login] { remember_ = login->password.has_value(); });
        }
    }

    // A pick from the history reloads the saved login even if the email is unchanged, restoring a
    // password that was edited. Focus goes to the password either way.
    void chosen(const QString& email) {
        if (const auto login = savedLogin(email.trimmed().toLower())) {
            selectLogin(*login, true);
        } else {
            passwordFocus_.requestFocus();
        }
    }

    // Turning the option on stores nothing yet; the password is recorded after a successful
    // sign-in. Turning it off forgets the saved password at once, without waiting for a sign-in,
    // and leaves the typed text in the field.
    base::Task<void> setRememberPassword(bool value) {
        setState([this, value] { remember_ = value; });
        if (value) {
            co_return;
        }
        const QString email = email_->text().trimmed();
        const QString key = email.toLower();
        // The copy in memory goes before the store is asked, so retyping the email during the wait
        // does not bring the password back. The loop has no early exit, so duplicates that differ
        // in case are cleared too.
        for (SavedPlatformLogin& login : saved_) {
            if (QString::fromStdString(login.email).toLower() == key) {
                login.password.reset();
            }
        }
        auto self = weak(this);
        std::shared_ptr<PlatformLoginStore> store = store_;
        // A missing store counts as a failure, so the user is told that the saved password could
        // not be removed.
        bool failed = store == nullptr;
        if (store) {
            try {
                base::Task<void> forget = store->forgetPassword(email.toStdString());
                co_await std::move(forget);
            } catch (...) {
                failed = true;
            }
        }
        auto* s = self.get();
        if (failed && s != nullptr && s->mounted()) {
            s->setState([s] {
                s->error_ = AppLocalizations::of(s->context()).platformLoginStorageFailed();
            });
        }
    }

    // -- signing in --

    base::Task<void> login() {
        if (busy_ || googleBusy_) {
            co_return;
        }
        const AppLocalizations l10n = AppLocalizations::of(context());
        const QString email = email_->text().trimmed();
        // The email is trimmed but the password is taken as typed, since spaces may be part of it.
        const QString password = password_->text();
        // With both fields empty the message names the email, the first one to fill in.
        if (email.isEmpty() || password.isEmpty()) {
            setState([&] {
                error_ =
                    l10n.emptyTip(email.isEmpty() ? l10n.platformEmail() : l10n.platformPassword());
            });
            co_return;
        }
        emailFocus_.unfocus();
        passwordFocus_.unfocus();
        // `busy_` is set before the first await, so a second press or Enter returns at the top of
        // this method.
        setState([this] {
            busy_ = true;
            error_.reset();
        });
        // Fixes the remember choice as it was at submission. With the option off, the password is
        // left empty here, so it cannot reach the store through the record.
        pending_ = PendingLogin{email.toStdString(),
                                remember_ ? password.toStdString() : std::string(), remember_};
        // Safe to empty now that `password` and `pending_` hold what is needed. After a failed
        // attempt the password has to be entered again.
        password_->clear();

        auto self = weak(this);
        std::shared_ptr<PlatformAccount> account =
            ref().notifier(platformAccountProvider).shared_from_this();
        const std::string e = email.toStdString(), p = password.toStdString();
        std::exception_ptr failure;
        try {
            // The closure holds its own account pointer and strings, and `action` is a local that
            // lives until the await below is over.
            std::function<base::Task<void>()> action = [account, e, p] {
                return account->login(e, p);
            };
            base::Task<void> run = runAuthSubmission(context().scheduler(), action);
            co_await std::move(run);
        } catch (...) {
            failure = std::current_exception();
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        if (failure) {
            // A refused login must not be recorded later, so the waiting copy is dropped. `error_`
            // is set outside `setState` here and below; the call at the end brings it to the
            // screen along with the unlocked form.
            s->pending_.reset();
            s->error_ = platformErrorText(failure);
        } else if (account->token()) {
            s->finishPasswordLogin();
            // Finishing pops the page, which may destroy the state, so the weak handle is asked
            // again before `s` is used.
            s = self.get();
            if (s == nullptr || !s->mounted()) {
                co_return;
            }
        } else if (!account->state().loginLimit) {
            s->pending_.reset();
            s->error_ = account->state().error().value_or(l10n.platformRequestFailed());
        }
        s->setState([s] { s->busy_ = false; });
    }

    void finishPasswordLogin() {
        // Moving from an optional leaves it engaged, so the explicit reset is what makes a second
        // call find nothing to record.
        std::optional<PendingLogin> pending = std::move(pending_);
        pending_.reset();
        if (pending && store_) {
            // Recorded even with remember off, with an empty password and the flag false. It runs
            // detached, so closing the page does not wait for storage.
            recordQuietly(store_, pending->email, pending->password, pending->remember).detach();
        }
        if (mounted()) {
            popTrue();
        }
    }

    // Gives up the replacement and the waiting login with it, so nothing is recorded. The email
    // stays in its field, while the password was already cleared on submission.
    void cancelLimit() {
        ref().notifier(platformAccountProvider).cancelReplacement();
        pending_.reset();
        setState([this] { error_.reset(); });
    }

    // Opens registration for true and the forgotten-password page for false. What that page
    // returns is ignored: if the account has a token once it closes, this page closes too,
    // otherwise the user is back at the form.
    base::Task<void> openAuth(bool registration) {
        auto self = weak(this);
        engine::ViewPtr page = ScreenLinks::of(context()).signIn.authPage(registration);
        base::Task<QVariant> closed = orlith::BaseNavigator::push(context(), page);
        co_await std::move(closed);
        auto* s = self.get();
        if (s != nullptr && s->mounted() && s->signedIn()) {
            s->popTrue();
        }
    }

    engine::TextEditingControllerPtr email_ = std::make_shared<engine::TextEditingController>();
    engine::TextEditingControllerPtr password_ = std::make_shared<engine::TextEditingController>();
    // The fields receive the addresses of these nodes, so the nodes live in the state and outlast
    // a single build.
    engine::FocusNode emailFocus_{QStringLiteral("login-email")};
    engine::FocusNode passwordFocus_{QStringLiteral("login-password")};
    engine::ListenerHandle emailListener_;
    // May be null: restoring, forgetting and recording each test it, and sign-in works without it.
    std::shared_ptr<PlatformLoginStore> store_;
    std::vector<SavedPlatformLogin> saved_;
    // Has no value until the load attempt has ended, whether or not it succeeded.
    std::optional<std::vector<QString>> history_;
    bool remember_ = false;
    bool selecting_ = false;
    // Trimmed, lower-case email that the password field was last matched to. It starts empty, like
    // the field.
    QString lastEmailKey_;
    // Set by `login()`, consumed by `finishPasswordLogin()`, and dropped on failure, cancellation
    // or disposal.
    std::optional<PendingLogin> pending_;
    bool busy_ = false;
    bool googleBusy_ = false;
    std::optional<QString> error_;
    bool qr_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformLoginPage::createState() const {
    return std::make_shared<LoginPageState>();
}

}  // namespace velquin
