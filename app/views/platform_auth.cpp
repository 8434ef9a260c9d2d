/*
 * Draws and runs one page in two modes, registration and password reset, chosen by
 * view().registration. The platform's options shape it: is_captcha replaces the email form with a
 * button to the website, and is_email_verify decides whether registration asks for a code. The
 * work is done in coroutines that take a weak handle to the state and look it up again after an
 * await, since the page can close meanwhile. submit() checks the input and hands over to
 * registration() or reset(); what they throw becomes error_. Flags for running work keep a second
 * task from starting.
 */
#include "app/views/platform_auth.h"

#include <QRegularExpression>
#include <QVariant>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/common/platform_account_api.h"
#include "app/common/util/message_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_public.h"
#include "app/providers/platform_session.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/view_pieces/platform_google_login.h"
#include "app/view_pieces/platform_login_limit.h"
#include "app/views/platform_login.h"
#include "app/views/platform_qr_panel.h"
#include "app/views/simple/style.h"
#include "base/cancellation.h"
#include "base/timer.h"
#include "engine/focus/focus_manager.h"
#include "engine/navigation/navigator.h"
#include "engine/text/formatters.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/wrap.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/typography.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::AppTextStyle;

namespace {

// A column that stretches its items to full width and is only as tall as they need. The form, its
// fields and the invite section are nested through it, with spacings of 14, 14 and 8.
ViewPtr stack(std::vector<ViewPtr> items, double spacing) {
    return engine::column(
        std::move(items),
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, spacing));
}

// True only for a number equal to 1: both 1 and 1.0 count, the string "1" does not. Absent
// options, options that are not an object and a missing key all read as off, so callers need no
// checks of their own.
bool optionIsOne(const std::optional<base::Json>& options, const char* key) {
    if (!options || !options->is_object()) {
        return false;
    }
    auto it = options->find(key);
    return it != options->end() && it->is_number() && it->get<double>() == 1;
}

// The glyph is made on the first call and the same pointer is returned from then on, so rebuilding
// the invite section does not build the shapes again.
const orlith::GlyphPtr& giftGlyph() {
    static const orlith::GlyphPtr g = [] {
        std::vector<orlith::GlyphShapePtr> shapes{
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::body, false, QStringLiteral("M4 9H20V12H4ZM5 12H19V20H5Z")),
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::line, false,
                QStringLiteral("M12 9V20M12 9C10 5 7 6 8 8.5M12 9C14 5 17 6 16 8.5"))};
        return std::make_shared<const orlith::Glyph>(std::move(shapes));
    }();
    return g;
}

// State of the page in both modes. It owns the text controllers, the focus node and the cooldown
// timer. The callbacks given to child views hold it weakly, so a late tap or answer finds either
// the state or nothing.
class AuthPageState final : public reactive::ConsumerState<PlatformAuthPage> {
public:
    void initState() override {
        // The state owns both the controller and the listener on it; a strong handle in the
        // closure would make the state keep itself alive.
        auto self = weak(this);
        inviteListener_ = engine::ListenerHandle(invite_, [self] {
            // The badge and the gift card follow the text.
            if (auto* s = self.get(); s != nullptr && s->mounted()) {
                // A change of the text drops the error about the earlier code. The rebuild matters
                // even without an error, because inviteFromLink() compares the current text.
                s->setState([s] { s->inviteError_.reset(); });
            }
        });
        // Options the provider already holds make the form usable at once; loadOptions() asks for
        // fresh ones in any case.
        options_ = ref().read(platformPublicConfigProvider).valueOrNull();
        // Posted instead of called directly: loadOptions() calls setState before its first await,
        // and this state is still being initialised here.
        base::Executor::current().post([self] {
            if (auto* s = self.get()) {
                s->loadOptions().detach();
            }
        });
        if (view().registration) {
            fillLinkedInvite().detach();
        }
    }
    void dispose() override {
        // Ends the code and reset requests, which carry this token. A registration does not take
        // it, so closing the page does not cancel one. The timer and the listener call back into
        // the state and are therefore let go before the base class disposes of it.
        cancel_.cancel();
        cooldownTimer_.stop();
        inviteListener_ = engine::ListenerHandle();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // Watched, not just read: the steps and the device limit of a running registration arrive
        // through this provider, and the page has to be rebuilt when they change.
        const PlatformAccountState& state = ref.watch(platformAccountProvider);
        const bool reg = view().registration;
        ViewPtr content;
        // While the account state holds a limit, the panel takes the place of the form. A password
        // reset keeps its form even then.
        if (reg && state.loginLimit) {
            auto self = weak(this);
            content = make<PlatformLoginLimitPanel>(
                *state.loginLimit,
                [self] {
                    if (auto* s = self.get()) {
                        s->ref().notifier(platformAccountProvider).cancelReplacement();
                    }
                },
                [self] {
                    if (auto* s = self.get(); s != nullptr && s->mounted()) {
                        s->pop();
                    }
                });
        } else {
            content = form(context, l10n);
        }
        QString label = l10n.platformResettingPassword();
        if (reg) {
            // With no step known yet, and during signIn, the text speaks of the registration as a
            // whole; any other step brings its own label.
            label = !state.step || *state.step == PlatformSyncStep::signIn
                        ? l10n.platformRegistering()
                        : PlatformSyncStepL10n::label(*state.step);
        }
        const QString title = reg ? l10n.platformRegister() : l10n.platformForgotPassword();
        Scaffold::Options bar;
        bar.titleView = make<PlatformAuthBrand>();
        ViewPtr page =
            make<Scaffold>(make<PlatformAuthLayout>(title,
                                                    reg ? l10n.platformRegisterSubtitle()
                                                        : l10n.platformForgotPasswordSubtitle(),
                                                    content),
                           title, std::move(bar));
        return make<PlatformAuthProgress>(submitting_, label, page);
    }

private:
    // A submission, a Google sign-in and the sending of a code exclude one another through this.
    // sendCode() and submit() test it themselves too, as Enter in a field reaches submit() without
    // the button.
    bool locked() const { return submitting_ || googleBusy_ || sendingCode_; }
    // A reset needs the code whatever the options say. A registration needs it when
    // is_email_verify is 1, and also as long as no options are there.
    bool needsCode() const {
        if (view().registration && options_) {
            return optionIsOne(options_, "is_email_verify");
        }
        return true;
    }
    bool needsWeb() const { return optionIsOne(options_, "is_captcha"); }
    // Worked out from the text each time, so there is no flag to keep in step. With "ABC" from the
    // link, editing to "ABD" makes it false and typing "ABC" again makes it true; blanks around
    // the code make no difference.
    bool inviteFromLink() const {
        return linkedInvite_ && invite_->text().trimmed() == *linkedInvite_;
    }
    // Returns text only if it differs from the linked code. An untouched linked code comes out
    // empty, so neither the Google sign-in nor the invite store is told that the user typed it.
    QString typedInvite() const { return inviteFromLink() ? QString() : invite_->text(); }
    void pop() {
        if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
            nav->pop();
        }
    }
    std::shared_ptr<PlatformService> service() { return ref().read(platformApiProvider); }

    // -- view --

    ViewPtr form(engine::BuildContext& context, const AppLocalizations& l10n) {
        const bool reg = view().registration;
        auto self = weak(this);
        // Turns a member function into a tap handler. The function is called on the state found at
        // the time of the tap, and nothing happens if there is none any more.
        auto run = [self](void (AuthPageState::*fn)()) {
            return [self, fn] {
                if (auto* s = self.get()) {
                    (s->*fn)();
                }
            };
        };
        std::vector<ViewPtr> items;
        // With web verification the email, code and password fields and the submit button are left
        // out. A registration still shows the invite and the terms, because the Google sign-in
        // below uses both.
        if (needsWeb()) {
            items.push_back(simpleText(l10n.platformWebVerification(),
                                       platformAuthMuted(context, AppTextStyle::subheadline)));
            orlith::LabelButtonOptions web;
            web.onTap = [self, reg] {
                if (auto* s = self.get()) {
                    s->openWeb(reg ? "register" : "forget").detach();
                }
            };
            web.style = platformAuthButtonStyle(context);
            items.push_back(make<orlith::FilledButton>(
                std::move(web), simpleText(l10n.platformContinueBrowser(), {}, 1),
                engine::valueKey("auth-web")));
            if (reg) {
                items.push_back(inviteSection(context, l10n));
                items.push_back(terms(context, l10n));
            }
        } else {
            // Stops taps on all the fields at once, including the send button and the invite
            // field. The terms row stays outside: its links still open while work runs, and its
            // checkbox does its own locking.
            items.push_back(make<engine::IgnorePointer>(fields(context, l10n), locked()));
            if (reg) {
                items.push_back(terms(context, l10n));
            }
        }
        if (error_) {
            items.push_back(make<InlineMessage>(*error_, orlith::BannerLevel::error,
                                                engine::valueKey("auth-error")));
            // Retry is for a page that has no options at all. If a refresh fails while earlier
            // options are held, the error appears without it, as the form can still be used with
            // those.
            if (!options_ && !loadingOptions_) {
                orlith::LabelButtonOptions retry;
                retry.onTap = [self] {
                    if (auto* s = self.get()) {
                        s->loadOptions().detach();
                    }
                };
                items.push_back(make<engine::Center>(make<orlith::TextButton>(
                    std::move(retry), simpleText(l10n.retry()), engine::valueKey("auth-retry"))));
            }
        }
        if (notice_) {
            items.push_back(make<InlineMessage>(*notice_, orlith::BannerLevel::success,
                                                engine::valueKey("auth-notice")));
        }
        if (!needsWeb()) {
            orlith::LabelButtonOptions submit;
            // The button gets a handler only with options present, nothing running and, for a
            // registration, the terms accepted. Wrong input does not take the handler away;
            // check() names it after the tap.
            if (options_ && !locked() && (!reg || termsAccepted_)) {
                submit.onTap = [self] {
                    if (auto* s = self.get()) {
                        s->submit().detach();
                    }
                };
            }
            submit.style = platformAuthButtonStyle(context);
            items.push_back(make<orlith::FilledButton>(
                std::move(submit),
                simpleText(reg ? l10n.platformRegister() : l10n.platformResetPassword(), {}, 1),
                engine::valueKey("auth-submit")));
        }
        if (reg) {
            PlatformGoogleLogin::Options g;
            g.registration = true;
            g.termsAccepted = termsAccepted_;
            // googleBusy_ is not part of this, as it stands for this very view's own work,
            // reported through onBusy. Using locked() here would disable the view in the middle of
            // its sign-in.
            g.disabled = submitting_ || sendingCode_;
            g.inviteCode = typedInvite();
            g.onSignedIn = [self] {
                if (auto* s = self.get(); s != nullptr && s->mounted()) {
                    s->pop();
                }
            };
            // Brings the Google sign-in into locked(), so the fields and the submit and back
            // buttons wait for it.
            g.onBusy = [self](bool busy) {
                if (auto* s = self.get(); s != nullptr && s->mounted()) {
                    s->setState([s, busy] { s->googleBusy_ = busy; });
                }
            };
            // An invite problem found during the Google sign-in is shown under the invite field,
            // not among the page's errors. An empty optional clears it.
            g.onInviteError = [self](std::optional<QString> error) {
                if (auto* s = self.get(); s != nullptr && s->mounted()) {
                    s->setState([s, &error] { s->inviteError_ = std::move(error); });
                }
            };
            items.push_back(make<PlatformGoogleLogin>(std::move(g)));
        }
        orlith::LabelButtonOptions back;
        // Without a handler while work runs, so this button cannot leave the page halfway through
        // a request.
        if (!locked()) {
            back.onTap = run(&AuthPageState::pop);
        }
        items.push_back(make<engine::Center>(
            make<orlith::TextButton>(std::move(back), simpleText(l10n.platformBackToLogin(), {}, 1),
                                     engine::valueKey("auth-back"))));
        return stack(std::move(items), 14);
    }

    ViewPtr fields(engine::BuildContext& context, const AppLocalizations& l10n) {
        const bool reg = view().registration;
        auto self = weak(this);
        std::vector<ViewPtr> items;
        PlatformEmailField::Options email;
        email.controller = email_;
        // A raw pointer into this state: the node belongs to the state and is kept from one build
        // to the next.
        email.focusNode = &emailFocus_;
        email.history = std::vector<QString>{};
        email.autofillHints = {QStringLiteral("email")};
        items.push_back(make<PlatformEmailField>(std::move(email), engine::valueKey("auth-email")));
        if (needsCode()) {
            orlith::LabelButtonOptions send;
            // With cooldown_ at 5 the button shows five seconds and has no handler. At 0 it shows
            // the send text and works again, provided options are there and nothing is being sent
            // or submitted.
            if (options_ && cooldown_ < 1 && !submitting_ && !sendingCode_) {
                send.onTap = [self] {
                    if (auto* s = self.get()) {
                        s->sendCode().detach();
                    }
                };
            }
            items.push_back(make<PlatformAuthField>(
                platformEmailCodeField(context, code_,
                                       make<orlith::TextButton>(
                                           std::move(send),
                                           simpleText(cooldown_ < 1 ? l10n.platformSendCode()
                                                                    : l10n.secondsCount(cooldown_)),
                                           engine::valueKey("auth-send-code"))),
                engine::valueKey("auth-code")));
        }
        PlatformAuthField::Options password;
        password.controller = password_;
        password.hintText = reg ? l10n.platformPassword() : l10n.platformNewPassword();
        password.glyph = PlatformAuthGlyphs::padlock();
        password.password = true;
        password.textInputAction = orlith::TextInputAction::next;
        password.autofillHints = {QStringLiteral("newPassword")};
        items.push_back(
            make<PlatformAuthField>(std::move(password), engine::valueKey("auth-password")));
        PlatformAuthField::Options confirm;
        confirm.controller = confirm_;
        confirm.hintText = reg ? l10n.platformConfirmPassword() : l10n.platformConfirmNewPassword();
        confirm.glyph = PlatformAuthGlyphs::padlock();
        confirm.password = true;
        confirm.autofillHints = {QStringLiteral("newPassword")};
        // In a registration the invite field comes next, so Enter moves on. In a reset this is the
        // last field, and Enter submits.
        if (reg) {
            confirm.textInputAction = orlith::TextInputAction::next;
        } else {
            confirm.textInputAction = orlith::TextInputAction::done;
            confirm.onSubmitted = [self](const QString&) {
                if (auto* s = self.get()) {
                    s->submit().detach();
                }
            };
        }
        items.push_back(
            make<PlatformAuthField>(std::move(confirm), engine::valueKey("auth-confirm")));
        if (reg) {
            items.push_back(inviteSection(context, l10n));
        }
        return stack(std::move(items), 14);
    }

    ViewPtr inviteSection(engine::BuildContext& context, const AppLocalizations& l10n) {
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        auto self = weak(this);
        const bool linked = inviteFromLink();
        PlatformAuthField::Options field;
        field.controller = invite_;
        field.hintText = l10n.platformAuthInviteOptional();
        field.textInputAction = orlith::TextInputAction::done;
        field.inputFormatters = {std::make_shared<engine::LengthLimitingFormatter>(64)};
        // The last field of a registration, so Enter submits. The field is also shown with web
        // verification, and there submit() returns at once because needsWeb() holds.
        field.onSubmitted = [self](const QString&) {
            if (auto* s = self.get()) {
                s->submit().detach();
            }
        };
        if (linked) {
            orlith::GlyphIcon::Options check;
            check.size = 14;
            check.color = orlith::ColorSchemeExtension::onSuccessContainer(scheme);
            engine::TextStyle style = orlith::textStyleOf(context, AppTextStyle::caption1, true);
            style.color =
                orlith::toEngineColor(orlith::ColorSchemeExtension::onSuccessContainer(scheme));
            engine::BoxDecoration badgeFill;
            badgeFill.color =
                orlith::toEngineColor(orlith::ColorSchemeExtension::successContainer(scheme));
            badgeFill.borderRadius = engine::Radius::circular(10);
            engine::Container::Options badge;
            badge.padding = engine::EdgeInsets::symmetric(8, 3);
            badge.margin = engine::EdgeInsets::only(0, 0, 8, 0);
            badge.decoration = std::move(badgeFill);
            field.trailing = make<engine::Container>(
                badge,
                engine::row({make<orlith::GlyphIcon>(orlith::Glyphs::check(), check),
                             make<engine::SizedBox>(4.0, std::nullopt),
                             simpleText(l10n.inviteAutofilled(), style, 1)},
                            engine::rowConfig(engine::MainAxisAlignment::start,
                                              engine::CrossAxisAlignment::center,
                                              engine::MainAxisSize::min)),
                engine::valueKey("auth-invite-badge"));
        }
        std::vector<ViewPtr> items{
            make<PlatformAuthField>(std::move(field), engine::valueKey("auth-invite"))};
        // The hint and the gift card go with the badge: an edit that changes the code removes all
        // three, and restoring the linked code brings them back.
        if (linked) {
            items.push_back(simpleText(l10n.inviteAutofilledHint(),
                                       platformAuthMuted(context, AppTextStyle::caption1)));
            orlith::GlyphIcon::Options gift;
            gift.size = 24;
            gift.color = orlith::ColorSchemeExtension::success(scheme);
            orlith::Card::Options card;
            card.passive = true;
            card.padding = engine::EdgeInsets::all(14);
            items.push_back(make<orlith::Card>(
                card,
                engine::row(
                    {make<orlith::GlyphIcon>(giftGlyph(), gift),
                     make<engine::SizedBox>(12.0, std::nullopt),
                     make<engine::Expanded>(stack(
                         {simpleText(l10n.inviteeGiftTitle(),
                                     orlith::textStyleOf(context, AppTextStyle::subheadline, true)),
                          simpleText(l10n.inviteeGiftBody(),
                                     platformAuthMuted(context, AppTextStyle::caption1))},
                         2))}),
                engine::valueKey("auth-invite-gift")));
        }
        if (inviteError_) {
            items.push_back(make<InlineMessage>(*inviteError_, orlith::BannerLevel::error,
                                                engine::valueKey("auth-invite-error")));
        }
        return stack(std::move(items), 8);
    }

    ViewPtr terms(engine::BuildContext& context, const AppLocalizations& l10n) {
        auto self = weak(this);
        std::function<void(bool)> toggle;
        // Stays empty while work runs, and the checkbox below then gets a function that does
        // nothing. The box keeps showing its value, and the consent cannot change under a running
        // registration.
        if (!locked()) {
            toggle = [self](bool on) {
                if (auto* s = self.get()) {
                    s->setState([s, on] { s->termsAccepted_ = on; });
                }
            };
        }
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        engine::TextStyle caption = platformAuthMuted(context, AppTextStyle::caption1);
        engine::TextStyle linkText = caption;
        linkText.color = orlith::toEngineColor(scheme.primary);
        // The links in the accent, flush with the caption above them, so they read as links.
        orlith::ButtonStyle::From b;
        b.foregroundColor = scheme.primary;
        b.padding = orlith::EdgeInsetsGeometry::symmetric(0, 3);
        b.minimumSize = engine::Size(0, 0);
        b.tapTargetSize = orlith::TapTargetSize::shrinkWrap;
        const orlith::ButtonStyle linkStyle = orlith::ButtonStyle::from(b);
        // The handler outlives this build, so what it needs is captured by value. `page` is the
        // name that openWeb() turns into a website address.
        auto legal = [self, linkStyle, linkText](const char* page, const QString& label,
                                                 const char* key) {
            orlith::LabelButtonOptions o;
            const std::string name = page;
            o.onTap = [self, name] {
                if (auto* s = self.get()) {
                    s->openWeb(name).detach();
                }
            };
            o.style = linkStyle;
            return make<orlith::TextButton>(o, simpleText(label, linkText, 2),
                                            engine::valueKey(QString::fromLatin1(key)));
        };
        return engine::row(
            {make<engine::SizedBox>(22.0, 22.0,
                                    make<orlith::Checkbox>(
                                        termsAccepted_, toggle ? toggle : [](bool) {},
                                        engine::valueKey("auth-terms"))),
             make<engine::SizedBox>(10.0, std::nullopt),
             // The links follow the caption on its line as far as they fit, one per line
             // after it only when they do not.
             make<engine::Flexible>(make<engine::Wrap>(
                 engine::WrapConfig{.spacing = 8,
                                    .runSpacing = 2,
                                    .crossAxisAlignment = engine::WrapCrossAlignment::center,
                                    .textDirection = engine::Directionality::of(context)},
                 std::vector<ViewPtr>{
                     simpleText(l10n.platformAuthAgreement(), caption),
                     legal("protocol", l10n.platformTerms(), "auth-terms-link"),
                     legal("privacypolicy", l10n.platformPrivacyPolicy(), "auth-privacy-link")}))},
            engine::rowConfig(engine::MainAxisAlignment::start,
                              engine::CrossAxisAlignment::center));
    }

    // -- work --

    base::Task<void> fillLinkedInvite() {
        auto self = weak(this);
        PlatformInviteStoreOpener open = ref().read(platformInviteStoreProvider);
        std::optional<std::string> code;
        // A store that cannot be opened or read counts as having no code. The invite is optional,
        // so the page stays silent about it.
        try {
            base::Task<std::shared_ptr<PlatformInviteStore>> opening = (*open)();
            std::shared_ptr<PlatformInviteStore> store = co_await std::move(opening);
            base::Task<std::optional<std::string>> read = store->read();
            code = co_await std::move(read);
        } catch (...) {
        }
        auto* s = self.get();
        // The field is looked at only now, after the awaits: a code the user typed in the meantime
        // is kept.
        if (!code || s == nullptr || !s->mounted() || !s->invite_->text().isEmpty()) {
            co_return;
        }
        const QString text = QString::fromStdString(*code);
        // linkedInvite_ is set before the text, because setText sets off the listener and its
        // rebuild. In the other order the new text would count as typed by the user at that
        // moment.
        s->setState([s, &text] { s->linkedInvite_ = text; });
        s->invite_->setText(text);
    }

    base::Task<void> loadOptions() {
        // Started from a posted callback or a tap, so the page may already be closed when this
        // runs.
        if (!mounted()) {
            co_return;
        }
        auto self = weak(this);
        setState([this] {
            loadingOptions_ = true;
            error_.reset();
        });
        // Held by the coroutine, so the provider's notifier lives until the refresh has ended even
        // if the page goes first.
        std::shared_ptr<PlatformPublicConfig> config =
            ref().notifier(platformPublicConfigProvider).shared_from_this();
        std::exception_ptr failure;
        std::optional<base::Json> options;
        try {
            base::Task<base::Json> refresh = config->refresh();
            options = co_await std::move(refresh);
        } catch (...) {
            failure = std::current_exception();
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        // Only a successful answer replaces options_; after a failure the earlier ones stay in use
        // beside the error. loadingOptions_ is cleared in both cases, otherwise the retry button
        // could not appear.
        s->setState([s, &failure, &options] {
            if (options) {
                s->options_ = std::move(options);
            }
            if (failure) {
                s->error_ = platformErrorText(failure);
            }
            s->loadingOptions_ = false;
        });
    }

    bool validateEmail() {
        static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
        if (pattern.match(email_->text().trimmed()).hasMatch()) {
            return true;
        }
        setState([this] { error_ = AppLocalizations::of(context()).platformInvalidEmail(); });
        return false;
    }

    base::Task<void> sendCode() {
        // validateEmail() stands last because it shows an error, which then appears only when
        // nothing else prevents the sending.
        if (!options_ || needsWeb() || locked() || cooldown_ >= 1 || !validateEmail()) {
            co_return;
        }
        auto self = weak(this);
        setState([this] {
            sendingCode_ = true;
            error_.reset();
            notice_.reset();
        });
        // Both shared pointers live in the coroutine, which keeps the service and the api object
        // alive across the await.
        std::shared_ptr<PlatformService> service = this->service();
        auto api = std::make_shared<PlatformAccountApi>(service->api(), service);
        std::exception_ptr failure;
        try {
            base::Task<void> send =
                api->sendEmailCode(email_->text().toStdString(), cancel_.token());
            co_await std::move(send);
        } catch (...) {
            failure = std::current_exception();
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        // No cooldown starts after a failure, so the user can ask for a code again at once.
        if (failure) {
            s->setState([s, &failure] {
                s->error_ = platformErrorText(failure);
                s->sendingCode_ = false;
            });
            co_return;
        }
        s->setState([s] {
            s->notice_ = AppLocalizations::of(s->context()).platformCodeSent();
            s->cooldown_ = PlatformAuthPage::kCooldownSeconds;
            s->sendingCode_ = false;
        });
        // Each tick takes one second off, and the one that reaches 0 stops the timer: from 3 the
        // button shows 3, 2, 1 and then the send text. The closure holds the state weakly, as the
        // timer is a member of it.
        s->cooldownTimer_.startPeriodic(base::Millis(1000), [self] {
            auto* s = self.get();
            if (s == nullptr || !s->mounted()) {
                return;
            }
            s->setState([s] { s->cooldown_ -= 1; });
            if (s->cooldown_ <= 0) {
                s->cooldownTimer_.stop();
            }
        });
    }

    // Returns the first failing rule, in the order password length, confirmation, code, terms, or
    // nothing if all hold. A password that is too short and also differs from its confirmation is
    // reported as too short. "12345" fails as a code for having five digits, but the code is not
    // looked at when needsCode() is false. The email has been tested by then in submit().
    std::optional<QString> check(const AppLocalizations& l10n) const {
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        if (password_->text().size() < PlatformAuthPage::kMinPassword) {
            return l10n.platformPasswordMinLength();
        }
        if (confirm_->text() != password_->text()) {
            return l10n.platformPasswordMismatch();
        }
        if (needsCode() && !sixDigits.match(code_->text().trimmed()).hasMatch()) {
            return l10n.platformInvalidEmailCode();
        }
        if (view().registration && !termsAccepted_) {
            return l10n.platformTermsRequired();
        }
        return std::nullopt;
    }

    base::Task<void> submit() {
        // Enter in a field gets here without the button's conditions, so they are tested again;
        // the terms are left to check(). locked() also turns away a second submission, since
        // submitting_ is set below before the first await.
        if (!options_ || needsWeb() || locked() || !validateEmail()) {
            co_return;
        }
        const AppLocalizations l10n = AppLocalizations::of(context());
        if (std::optional<QString> failed = check(l10n)) {
            setState([this, &failed] { error_ = std::move(failed); });
            co_return;
        }
        // Copied before anything is awaited, so the request carries these values even if the
        // fields change later.
        const std::string email = email_->text().toStdString();
        const std::string password = password_->text().toStdString();
        const std::string code = code_->text().toStdString();
        // IgnorePointer stops taps but not typing, so the focused field gives up the focus before
        // the work starts.
        if (engine::FocusManager* focus = engine::FocusManager::of(context())) {
            if (engine::FocusNode* focused = focus->primaryFocus()) {
                focused->unfocus();
            }
        }
        setState([this] {
            submitting_ = true;
            error_.reset();
            notice_.reset();
        });
        auto self = weak(this);
        std::exception_ptr failure;
        // Exceptions from both modes end up in this catch. registration() can also return normally
        // with error_ set or a device limit pending, so the closure below writes error_ only when
        // something was thrown.
        try {
            if (view().registration) {
                base::Task<void> run = registration(email, password, code);
                co_await std::move(run);
            } else {
                base::Task<void> run = reset(email, password, code);
                co_await std::move(run);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        s->setState([s, &failure] {
            if (failure) {
                s->error_ = platformErrorText(failure);
            }
            s->submitting_ = false;
        });
    }

    base::Task<void> registration(std::string email, std::string password, std::string code) {
        auto self = weak(this);
        // Kept as a shared pointer, because the action goes on using the account after the page
        // has gone.
        std::shared_ptr<PlatformAccount> account =
            ref().notifier(platformAccountProvider).shared_from_this();
        PlatformInviteStoreOpener open = ref().read(platformInviteStoreProvider);
        const std::string typed = typedInvite().toStdString();
        // A coroutine lambda reads its captures from the closure object, not from its own frame,
        // so `action` has to live until the task has ended; as a local of this coroutine it does.
        // It captures no pointer to the state.
        std::function<base::Task<void>()> action = [account, open, typed, email, password,
                                                    code]() -> base::Task<void> {
            std::map<std::string, std::string> invitation;
            // If the store fails, the registration goes on without an invitation: operator[] on
            // the empty map gives an empty string for both the code and its source.
            try {
                base::Task<std::shared_ptr<PlatformInviteStore>> opening = (*open)();
                std::shared_ptr<PlatformInviteStore> store = co_await std::move(opening);
                base::Task<std::map<std::string, std::string>> pick = store->selection(typed, true);
                invitation = co_await std::move(pick);
            } catch (...) {
            }
            base::Task<void> reg = account->registerAccount(
                email, password, code, invitation["invite_code"], invitation["invite_source"]);
            co_await std::move(reg);
        };
        base::Task<void> run = runAuthSubmission(context().scheduler(), action);
        co_await std::move(run);
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        // The token, not the mere return of the call, marks success. The stored invitation is then
        // cleared, and a failure to clear it is ignored, as the account already exists.
        if (account->token()) {
            try {
                base::Task<std::shared_ptr<PlatformInviteStore>> opening = (*open)();
                std::shared_ptr<PlatformInviteStore> store = co_await std::move(opening);
                base::Task<void> clear = store->clear();
                co_await std::move(clear);
            } catch (...) {
            }
            // Clearing the store was another await, so the state has to be looked up again before
            // the fields are emptied and the page is closed.
            s = self.get();
            if (s != nullptr && s->mounted()) {
                s->password_->clear();
                s->confirm_->clear();
                s->pop();
            }
            co_return;
        }
        // Not shown as an error: build() watches the same account state and puts the limit panel
        // in place of the form.
        if (account->state().loginLimit) {
            co_return;
        }
        // Without a token or a limit the attempt has failed without throwing. The reason comes
        // from the account state, with the general request text if it has none.
        const QString error = account->state().error().value_or(
            AppLocalizations::of(s->context()).platformRequestFailed());
        s->setState([s, &error] { s->error_ = error; });
    }

    base::Task<void> reset(std::string email, std::string password, std::string code) {
        auto self = weak(this);
        std::shared_ptr<PlatformService> service = this->service();
        auto api = std::make_shared<PlatformAccountApi>(service->api(), service);
        const base::CancellationToken token = cancel_.token();
        // The token lets dispose() cancel the request. This lambda is no coroutine; it just
        // returns the api's task, and its captured shared pointer holds the api object.
        std::function<base::Task<void>()> action = [api, email, password, code, token] {
            return api->resetPassword(email, password, code, token);
        };
        base::Task<void> run = runAuthSubmission(context().scheduler(), action);
        co_await std::move(run);
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        // Unlike after a registration, the page stays open to show the notice. The email is kept,
        // while the passwords and the code are emptied.
        s->password_->clear();
        s->confirm_->clear();
        s->code_->clear();
        s->setState(
            [s] { s->notice_ = AppLocalizations::of(s->context()).platformPasswordUpdated(); });
    }

    base::Task<void> openWeb(std::string page) {
        auto self = weak(this);
        std::exception_ptr failure;
        // Making the address is inside the try as well, so a failure there is shown in the same
        // way as a failed launch.
        try {
            const std::string url = service()->api().websitePage(page);
            auto launch = ref().read(platformExternalBrowserProvider);
            base::Task<bool> opened = (*launch)(QString::fromStdString(url));
            const bool launched = co_await std::move(opened);
            // A launch can also fail by answering false. Throwing here sends that case down the
            // same path to error_.
            if (!launched) {
                throw MessageException(
                    localizedPlatformText(&AppLocalizations::platformRequestFailed,
                                          u"Unable to contact the platform. Please try again."));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        auto* s = self.get();
        if (failure && s != nullptr && s->mounted()) {
            s->setState([s, &failure] { s->error_ = platformErrorText(failure); });
        }
    }

    engine::TextEditingControllerPtr email_ = std::make_shared<engine::TextEditingController>();
    engine::TextEditingControllerPtr password_ = std::make_shared<engine::TextEditingController>();
    engine::TextEditingControllerPtr confirm_ = std::make_shared<engine::TextEditingController>();
    engine::TextEditingControllerPtr code_ = std::make_shared<engine::TextEditingController>();
    engine::TextEditingControllerPtr invite_ = std::make_shared<engine::TextEditingController>();
    engine::FocusNode emailFocus_{QStringLiteral("auth-email")};
    engine::ListenerHandle inviteListener_;
    base::CancellationSource cancel_;
    // Empty until the provider has had a configuration to give; until then no code can be sent and
    // nothing submitted.
    std::optional<base::Json> options_;
    // Starts true, so that retry is not offered before the first load has ended.
    bool loadingOptions_ = true;
    base::Timer cooldownTimer_;
    // Seconds until another code can be requested; any value below 1 means now.
    int cooldown_ = 0;
    bool submitting_ = false;
    bool googleBusy_ = false;
    bool sendingCode_ = false;
    bool termsAccepted_ = false;
    // The code read from the invite store, kept apart from the field's text so that the two can be
    // compared.
    std::optional<QString> linkedInvite_;
    // Belongs to the invite field and goes away with the next change of its text, whereas error_
    // stays until an action resets it.
    std::optional<QString> inviteError_;
    std::optional<QString> error_;
    std::optional<QString> notice_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformAuthPage::createState() const {
    return std::make_shared<AuthPageState>();
}

}  // namespace velquin
