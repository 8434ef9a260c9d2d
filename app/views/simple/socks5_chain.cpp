/*
 * Shows the exit-proxy page and its form, and stores and applies what the user enters. The page
 * watches the stored settings and whether the chain is allowed; its toggle and its endpoint row
 * both end in save(), the row by way of edit(), which opens the form in a sheet. The form writes
 * its settings into a slot shared with edit() and closes; edit() reads the slot after the sheet
 * has ended and checks that the account is still the same. The coroutines hold the page weakly,
 * and one save runs at a time.
 */
#include "app/views/simple/socks5_chain.h"

#include <stdexcept>

#include "app/core/core_controller.h"
#include "app/features/form/form_page.h"
#include "app/features/form/form_row.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/setup.h"
#include "app/providers/app.h"
#include "app/providers/platform_account.h"
#include "app/providers/socks5_chain.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/config_item.h"
#include "app/views/simple/common.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/settings_form.h"
#include "app/views/simple/socks5_chain_help.h"
#include "app/views/simple/style.h"
#include "engine/text/formatters.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/tooltip.h"
#include "reactive/views/consumer.h"

namespace velquin {

// Reads the four fields into settings without judging them; callers ask issue() for that. The
// result is enabled in every case, so saving the form also switches the chain on.
Socks5ChainConfig socks5ChainFormConfig(const QString& host, const QString& port,
                                        const QString& username, const QString& password) {
    Socks5ChainConfig c;
    c.enabled = true;
    // Only the host loses surrounding spaces; in a username or password a space may count, so both
    // are kept as typed.
    c.host = host.trimmed().toStdString();
    bool ok = false;
    const qlonglong n = port.toLongLong(&ok, 10);
    // Text that is no base-10 number, such as an empty field, or one too large for qlonglong
    // becomes port 0; "1080" becomes 1080.
    c.port = ok ? n : 0;
    c.username = username.toStdString();
    c.password = password.toStdString();
    return c;
}

std::optional<QString> socks5ChainFormError(bool allowed, std::optional<Socks5ChainIssue> issue,
                                            const AppLocalizations& l10n) {
    // The lock comes first: while the chain is not allowed, correcting a field would not let the
    // form be saved.
    if (!allowed)
        return l10n.socks5ChainLocked();
    if (!issue)
        return std::nullopt;
    switch (*issue) {
        case Socks5ChainIssue::host:
            return l10n.socks5ChainInvalidHost();
        case Socks5ChainIssue::port:
            return l10n.portTip(l10n.port());
        case Socks5ChainIssue::authentication:
            return l10n.socks5ChainInvalidAuth();
    }
    return std::nullopt;
}

namespace {

using engine::make;
using engine::ViewPtr;

// No subscription gives an empty result, so two states without one compare as the same account.
std::optional<std::string> subscriptionEmail(const PlatformAccountState& s) {
    if (!s.subscription)
        return std::nullopt;
    return s.subscription->email;
}

// The exit-proxy form; hands its settings to `result` before it closes the sheet, and only
// while the chain is allowed for the account it was opened for.
class Socks5ChainForm final : public engine::StatefulView {
public:
    Socks5ChainForm(Socks5ChainConfig config, std::optional<std::string> email,
                    std::shared_ptr<std::optional<Socks5ChainConfig>> result)
        : config(std::move(config)), email(std::move(email)), result(std::move(result)) {}
    Socks5ChainConfig config;
    // The subscription email at opening; form() compares it with the current one on each build.
    std::optional<std::string> email;
    // Shared with edit(), which still holds it once the form is gone. It stays empty if the sheet
    // is dismissed, and that is how edit() tells a cancel from a submit.
    std::shared_ptr<std::optional<Socks5ChainConfig>> result;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class Socks5ChainFormState final : public engine::State<Socks5ChainForm> {
public:
    // The controllers are filled once here rather than in build, so a rebuild caused by a watched
    // provider does not overwrite typed text.
    void initState() override {
        const Socks5ChainConfig& c = view().config;
        host_ = engine::TextEditingController::withText(QString::fromStdString(c.host));
        port_ = engine::TextEditingController::withText(QString::number(c.port));
        username_ = engine::TextEditingController::withText(QString::fromStdString(c.username));
        password_ = engine::TextEditingController::withText(QString::fromStdString(c.password));
    }

    ViewPtr build(engine::BuildContext&) override {
        return make<reactive::Consumer>(
            [this](engine::BuildContext& context, reactive::ViewRef& ref) {
                return form(context, ref);
            });
    }

private:
    Socks5ChainConfig config() const {
        return socks5ChainFormConfig(host_->text(), port_->text(), username_->text(),
                                     password_->text());
    }

    // The flag is the one from the build that made the callback; each rebuild passes a new one
    // along with new callbacks.
    void submit(bool allowed) {
        const Socks5ChainConfig c = config();
        if (!c.issue() && allowed) {
            *view().result = c;
            // The slot is filled before the pop, because edit() reads it once the sheet's task
            // completes.
            closeSettingsForm(context());
            return;
        }
        // A refused submit keeps the sheet open. From now on form() works out the issue at every
        // build and marks the rows at fault.
        setState([this] { submitted_ = true; });
    }

    // Before the first refused submit no field error is shown, so typing needs no rebuild;
    // afterwards each edit rebuilds to refresh or clear the marks.
    void changed() {
        if (submitted_)
            setState();
    }

    ViewPtr form(engine::BuildContext& context, reactive::ViewRef& ref) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const bool chainAllowed = ref.watch(socks5ChainAllowedProvider);
        const std::optional<std::string> email =
            ref.watch(platformAccountProvider, subscriptionEmail);
        // If the account changes while the sheet is open, this turns false and the form can no
        // longer be submitted, even if the new account may use the chain.
        const bool allowed = chainAllowed && email == view().email;
        // Fields are not judged before the first refused submit, so a new form opens without
        // marks; only the lock message can show then.
        const std::optional<Socks5ChainIssue> issue =
            submitted_ ? config().issue() : std::optional<Socks5ChainIssue>{};
        auto onChanged = [this](const QString&) { changed(); };
        auto field = [&](engine::TextEditingControllerPtr controller, QString hint,
                         orlith::TextInputType keyboard) {
            FormRowTextField::Options o;
            o.controller = std::move(controller);
            o.hint = std::move(hint);
            o.keyboardType = keyboard;
            o.textInputAction = orlith::TextInputAction::next;
            o.onChanged = onChanged;
            return o;
        };
        FormRowTextField::Options port = field(port_, {}, orlith::TextInputType::number);
        // Typed signs and letters are denied. The length is not limited here; a number too long to
        // parse becomes 0 in socks5ChainFormConfig.
        port.inputFormatters.push_back(std::make_shared<engine::DenyListFormatter>(
            QRegularExpression(QStringLiteral("[^0-9]"))));
        // The issue does not say which of the two credentials is wrong, so both rows are marked.
        const bool authError = issue == Socks5ChainIssue::authentication;
        std::vector<ViewPtr> rows{
            make<FormRow>(
                l10n.host(),
                make<FormRowTextField>(field(host_, l10n.required(), orlith::TextInputType::url),
                                       engine::valueKey(QStringLiteral("socks5-chain-host"))),
                issue == Socks5ChainIssue::host),
            make<FormRow>(l10n.port(),
                          make<FormRowTextField>(std::move(port), engine::valueKey(QStringLiteral(
                                                                      "socks5-chain-port"))),
                          issue == Socks5ChainIssue::port),
            make<FormRow>(l10n.username(),
                          make<FormRowTextField>(
                              field(username_, l10n.optional(), orlith::TextInputType::text),
                              engine::valueKey(QStringLiteral("socks5-chain-username"))),
                          authError),
            make<FormRow>(l10n.password(),
                          make<FormRowSecretTextField>(
                              password_, l10n.optional(), onChanged,
                              [this, allowed](const QString&) { submit(allowed); },
                              engine::valueKey(QStringLiteral("socks5-chain-password"))),
                          authError),
        };
        std::vector<ViewPtr> content{
            orlith::generateSection(std::move(rows), std::nullopt,
                                    l10n.socks5ChainProtocolHint() + QLatin1Char('\n') +
                                        l10n.socks5ChainAuthenticationHint())};
        return make<FormPage>(
            l10n.socks5ChainEndpoint(), [this, allowed] { submit(allowed); },
            socks5ChainFormError(allowed, issue, l10n), std::move(content));
    }

    engine::TextEditingControllerPtr host_, port_, username_, password_;
    bool submitted_ = false;
};

std::shared_ptr<engine::StateBase> Socks5ChainForm::createState() const {
    return std::make_shared<Socks5ChainFormState>();
}

// Keeps only the saving flag; settings and permission come from providers at each build. edit and
// save are static and take the page as a weak reference, which they test after a wait before
// touching the page, since it may have been closed meanwhile.
class Socks5ChainPageState final : public engine::State<SimpleSocks5ChainPage> {
public:
    ViewPtr build(engine::BuildContext&) override {
        return make<reactive::Consumer>(
            [this](engine::BuildContext& context, reactive::ViewRef& ref) {
                return page(context, ref);
            });
    }

private:
    using Self = engine::WeakRef<Socks5ChainPageState>;

    ViewPtr helpButton(engine::BuildContext& context, const AppLocalizations& l10n) {
        orlith::GlyphIcon::Options icon;
        icon.size = 18;
        engine::FlexConfig row = engine::rowConfig();
        row.mainAxisSize = engine::MainAxisSize::min;
        row.spacing = 8;
        engine::Text::Options label;
        label.maxLines = 1;
        label.overflow = engine::TextOverflow::ellipsis;
        orlith::LabelButtonOptions o;
        o.onTap = [&context] {
            orlith::BaseNavigator::push(context, make<Socks5ChainHelpPage>()).detach();
        };
        const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
        // Caps the button's width: a screen 400 wide allows 180, and 320 is the limit when no
        // media data is found. Inside, the flexible label gives way with an ellipsis.
        const double maxWidth = media ? media->size.width() * 0.45 : 320;
        return make<orlith::Tooltip>(
            l10n.socks5ChainHelpButton(),
            make<engine::ConstrainedBox>(
                engine::BoxConstraints(0, maxWidth, 0, engine::kInfinity),
                make<orlith::TextButton>(
                    o,
                    engine::row({make<orlith::GlyphIcon>(MeGlyphs::info(), icon),
                                 make<engine::Flexible>(
                                     make<engine::Text>(l10n.socks5ChainHelpButton(), label))},
                                row),
                    engine::valueKey(QStringLiteral("socks5-chain-help")))));
    }

    ViewPtr page(engine::BuildContext& context, reactive::ViewRef& ref) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        Scaffold::Options options;
        options.extraActions.push_back(helpButton(context, l10n));
        return make<Scaffold>(body(context, ref, l10n), l10n.socks5ChainTitle(),
                              std::move(options));
    }

    ViewPtr body(engine::BuildContext& context, reactive::ViewRef& ref,
                 const AppLocalizations& l10n) {
        const reactive::AsyncValue<Socks5ChainConfig>& value = ref.watch(socks5ChainProvider);
        // The error is tested before the data, so a failed load shows the retry even if a value is
        // present as well.
        if (value.hasError()) {
            orlith::LabelButtonOptions retry;
            retry.onTap = [&ref] { ref.notifier(socks5ChainProvider).reload(); };
            return make<SimplePageBody>(
                false, std::vector<ViewPtr>{
                           engine::text(l10n.socks5ChainLoadFailed(),
                                        simpleTextStyleOf(context, SimpleTextStyle::body)),
                           make<engine::Align>(
                               engine::Alignment::centerLeft(),
                               make<orlith::TextButton>(retry, engine::text(l10n.retry())))});
        }
        if (!value.hasData())
            return make<engine::Center>(
                engine::text(l10n.loading(), simpleTextStyleOf(context, SimpleTextStyle::body)));
        const Socks5ChainConfig stored = *value.valueOrNull();
        const bool allowed = ref.watch(socks5ChainAllowedProvider);
        // The callbacks start coroutines that go on using providers after their waits, so they
        // take the container instead of this build's ref.
        reactive::Container* container = &ref.container();

        std::vector<ViewPtr> children{
            engine::text(l10n.socks5ChainDescription(),
                         simpleTextStyleOf(context, SimpleTextStyle::body, true))};
        if (!allowed) {
            orlith::Card::Options card;
            card.passive = true;
            card.padding = engine::EdgeInsets::all(18);
            engine::FlexConfig c = engine::columnConfig(engine::MainAxisAlignment::start,
                                                        engine::CrossAxisAlignment::stretch,
                                                        engine::MainAxisSize::min, 12);
            children.push_back(make<orlith::Card>(
                card,
                engine::column({engine::text(l10n.socks5ChainLocked(),
                                             simpleTextStyleOf(context, SimpleTextStyle::body)),
                                make<engine::Align>(engine::Alignment::centerLeft(),
                                                    make<PlatformMembershipAction>(false))},
                               c)));
        }
        std::vector<ViewPtr> rows;
        // An enabled chain keeps its toggle even when locked, so that the user can still switch it
        // off; a chain that is locked and off has none.
        if (allowed || stored.enabled) {
            ConfigToggleItem::Options toggle;
            toggle.provider = [on = stored.enabled](reactive::ViewRef&) { return on; };
            toggle.titleOf = [](const AppLocalizations& l) { return l.socks5ChainEnable(); };
            toggle.onChanged = [this, container, stored](reactive::ViewRef&, bool v) {
                toggled(*container, stored, v);
            };
            toggle.titleStyle = simpleTextStyleOf(context, SimpleTextStyle::body);
            rows.push_back(make<ConfigToggleItem>(
                std::move(toggle), engine::valueKey(QStringLiteral("socks5-chain-toggle"))));
        }
        if (allowed) {
            ListItem::Parts parts;
            orlith::GlyphIcon::Options icon;
            icon.size = 22;
            parts.leading = make<orlith::GlyphIcon>(MeGlyphs::link(), icon);
            // An empty host counts as not configured, whatever the port; otherwise host h and port
            // 1080 read h:1080.
            parts.subtitle = engine::text(
                stored.host.empty() ? l10n.socks5ChainNotConfigured()
                                    : QString::fromStdString(stored.host) + QLatin1Char(':') +
                                          QString::number(stored.port),
                simpleTextStyleOf(context, SimpleTextStyle::caption, true));
            // Left empty during a save, so the row has no tap action until the save ends.
            std::function<void()> tap;
            if (!saving_)
                tap = [this, container, stored] { edit(weak(this), *container, stored).detach(); };
            rows.push_back(
                ListItem::plain(engine::text(l10n.socks5ChainEndpoint(),
                                             simpleTextStyleOf(context, SimpleTextStyle::body)),
                                std::move(parts), std::move(tap),
                                engine::valueKey(QStringLiteral("socks5-chain-edit"))));
        }
        children.push_back(
            settingsSection(std::move(rows), std::nullopt, l10n.socks5ChainSupplyHint()));
        // True when the permission was lost after the chain was switched on; the stored flag
        // remains set.
        if (stored.enabled && !allowed)
            children.push_back(engine::text(l10n.socks5ChainBlocked(),
                                            simpleTextStyleOf(context, SimpleTextStyle::body)));
        if (saving_)
            children.push_back(engine::text(
                l10n.loading(), simpleTextStyleOf(context, SimpleTextStyle::caption, true)));
        return make<SimplePageBody>(false, std::move(children));
    }

    void toggled(reactive::Container& container, const Socks5ChainConfig& stored, bool on) {
        if (saving_)
            return;
        // Switching on needs settings without an issue. Otherwise the form opens instead, and
        // since its result is enabled, submitting it completes the switch; dismissing it leaves
        // the stored settings as they were.
        if (on && stored.issue()) {
            edit(weak(this), container, stored).detach();
            return;
        }
        // Switching off is not checked, so a chain with invalid settings can still be turned off.
        save(weak(this), container, stored.withEnabled(on)).detach();
    }

    // The container is held by reference across the waits and must outlive the coroutine; config
    // is a copy in its frame.
    static base::Task<void> edit(Self self, reactive::Container& container,
                                 Socks5ChainConfig config) {
        if (!self)
            co_return;
        const std::optional<std::string> email =
            subscriptionEmail(container.read(platformAccountProvider));
        auto result = std::make_shared<std::optional<Socks5ChainConfig>>();
        // Named: a lambda made inside the awaited call would be destroyed twice.
        orlith::SheetBuilder form = [config, email, result](engine::BuildContext&) -> ViewPtr {
            return make<Socks5ChainForm>(config, email, result);
        };
        auto sheet = orlith::showFormSheet(self->context(), form);
        co_await std::move(sheet);
        // Nothing is saved if the sheet was dismissed, the page has gone, or the account differs
        // from the one at opening; settings entered for one account must not land on another.
        if (!*result || !self ||
            subscriptionEmail(container.read(platformAccountProvider)) != email)
            co_return;
        co_await save(self, container, std::move(**result));
    }

    static base::Task<void> save(Self self, reactive::Container& container,
                                 Socks5ChainConfig config) {
        // Tested again here, since edit() does not look at saving_ and another save may have begun
        // while its sheet was open.
        if (!self || self->saving_)
            co_return;
        self->setState([&] { self->saving_ = true; });
        bool failed = false;
        try {
            // Stored before the steps below, so an error thrown while storing skips them and goes
            // straight to the handler.
            co_await container.notifier(socks5ChainProvider).save(std::move(config));
            if (!self)
                co_return;
            if (container.read(initProvider)) {
                const bool applied =
                    co_await container.notifier(setupActionProvider).applyProfile(false, {}, true);
                // Closed whether or not the apply succeeded, as the result is checked only
                // afterwards. Connections opened earlier could otherwise carry on under the former
                // settings.
                co_await coreOf(container).closeConnections();
                // Turns a false result into the same failure path as a thrown error; the text
                // itself is not shown, because the handler drops the exception.
                if (!applied)
                    throw std::runtime_error("SOCKS5 chain apply failed");
            }
        } catch (...) {
            // Only a flag is set, so that both outcomes share one ending: the page check, the
            // banner if needed, and the release of saving_.
            failed = true;
        }
        if (!self)
            co_return;
        if (failed)
            commandShell().showBanner(currentAppLocalizations().socks5ChainSaveFailed(),
                                      BannerLevel::error);
        // Must run after success and failure alike, or the toggle and the row would stay blocked.
        self->setState([&] { self->saving_ = false; });
    }

    // True from the start of save() to its end. It makes toggled() and a second save return at
    // once, removes the row's tap and shows the loading line.
    bool saving_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> SimpleSocks5ChainPage::createState() const {
    return std::make_shared<Socks5ChainPageState>();
}

}  // namespace velquin
