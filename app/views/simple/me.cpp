/*
 * Builds the account and settings page, the navigation icon that can carry a dot, and the helpers
 * that turn a saved locale text into a language option and back. SimpleMeView creates a stateful
 * page whose state owns the scroll controller and hands it to buildMe. buildMe watches the
 * providers, works out what the visitor may see, and asks one function per section for its rows.
 * Taps and switches run the other way: they open a page or write a changed copy of a settings
 * record through its notifier. Row callbacks hold the build context and ref by reference, so both
 * must still be alive when a callback runs.
 */
#include "app/views/simple/me.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/common.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/domain_routing.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_agent.h"
#include "app/providers/platform_devices.h"
#include "app/providers/platform_invite.h"
#include "app/providers/platform_lottery.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/socks5_chain.h"
#include "app/ui/brand_logo.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/config_item.h"
#include "app/views/platform_login.h"
#include "app/views/screen_links.h"
#include "app/views/simple/account.h"
#include "app/views/simple/advanced.h"
#include "app/views/simple/common.h"
#include "app/views/simple/domain_routing.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/page_scroll.h"
#include "app/views/simple/settings_form.h"
#include "app/views/simple/socks5_chain.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/tooltip.h"

namespace velquin {

// The list is built once, on the first call, and handed out by reference; the language row offers
// it in this order. Its first entry is empty, so code that walks the list must test an entry
// before reading its fields. Chinese is the one entry with a country code, which matters to the
// language match in meLanguageChoiceOf.
const std::vector<std::optional<Locale>>& meLanguageOptions() {
    static const std::vector<std::optional<Locale>> options{
        std::nullopt,
        Locale{QStringLiteral("en"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("es"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("fr"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("ja"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("ko"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("ru"), std::nullopt, std::nullopt},
        Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")},
    };
    return options;
}

// The empty choice has to stay empty and not become some text, because a missing setting is what
// meLanguageChoiceOf reads back as the first option.
std::optional<std::string> savedLocaleOf(const std::optional<Locale>& choice) {
    if (!choice)
        return std::nullopt;
    return choice->toString().toStdString();
}

// Goes over the options twice, exact match first, so that "zh_CN" finds its own entry before the
// looser match by language is tried. A missing text and a text that getLocaleForString cannot read
// both give none.
std::optional<Locale> meLanguageChoiceOf(const std::optional<std::string>& saved) {
    if (!saved)
        return std::nullopt;
    const std::optional<Locale> locale = getLocaleForString(QString::fromStdString(*saved));
    if (!locale)
        return std::nullopt;
    const std::vector<std::optional<Locale>>& options = meLanguageOptions();
    // The locale holds a value by now, so the empty first option cannot compare equal to it.
    for (const auto& option : options)
        if (option == locale)
            return option;
    // Options with a country or script are skipped here, since they stand for one variant of a
    // language. For "en_US" the first pass finds nothing and this one returns the "en" option; for
    // "zh_TW" the "zh_CN" option is passed over.
    for (const auto& option : options)
        if (option && !option->countryCode && !option->scriptCode &&
            option->languageCode == locale->languageCode)
            return option;
    return locale;
}

// The enabled flag counts only when an overview is present: absent and false gives true, present
// and false gives false. Being an agent overrides both cases.
bool meInvitationsVisible(bool overviewPresent, bool overviewEnabled, bool isAgent) {
    return (!overviewPresent || overviewEnabled) && !isAgent;
}

namespace {

using engine::make;
using engine::ViewPtr;

ViewPtr bodyText(engine::BuildContext& context, QString text) {
    return engine::text(std::move(text), simpleTextStyleOf(context, SimpleTextStyle::body));
}

ViewPtr glyphOf(const orlith::GlyphPtr& glyph, double size = 22) {
    orlith::GlyphIcon::Options o;
    o.size = size;
    return make<orlith::GlyphIcon>(glyph, o);
}

ViewPtr chevron(engine::BuildContext& context) {
    orlith::GlyphIcon::Options o;
    o.size = 18;
    o.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
    return make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), o);
}

ViewPtr smallLock(engine::BuildContext& context) {
    orlith::GlyphIcon::Options o;
    o.size = 18;
    o.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
    return make<orlith::GlyphIcon>(MeGlyphs::lock(), o);
}

// The minimum main size keeps the group as narrow as its parts, so it does not claim the whole
// width at the end of a list row.
ViewPtr trailingRow(std::vector<ViewPtr> parts) {
    engine::FlexConfig row = engine::rowConfig();
    row.mainAxisSize = engine::MainAxisSize::min;
    row.spacing = 6;
    return engine::row(std::move(parts), row);
}

// A square of 8 clipped with a corner radius of 4, half its side, comes out as a circle. The key
// goes on the outer box, so each place that shows the dot can name its own.
ViewPtr errorDot(engine::BuildContext& context, engine::KeyPtr key = nullptr) {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    return make<engine::SizedBox>(
        8.0, 8.0,
        make<engine::ClipRRect>(engine::Radius::circular(4),
                                make<engine::ColoredBox>(orlith::toEngineColor(scheme.error))),
        std::move(key));
}

// A null page is ignored. The push returns a task, which is detached because the callers are plain
// tap handlers that do not wait for its result.
void push(engine::BuildContext& context, ViewPtr page) {
    if (page)
        orlith::BaseNavigator::push(context, std::move(page)).detach();
}

// The devices row's action, run once the account holds a session.
base::Task<void> pushDevicesPage(engine::BuildContext* context, ScreenLink<ViewPtr()> page) {
    // The parameters are a pointer and a link taken by value, so the coroutine keeps its own
    // copies of both while it is suspended. The context behind the pointer must still exist when
    // this line runs.
    co_await orlith::BaseNavigator::push(*context, page());
}

// Puts off building the page until the tap, unlike openRow, which receives a page already made.
// The link is copied into the callback, while the context is held by reference.
std::function<void()> pushing(engine::BuildContext& context, ScreenLink<ViewPtr()> page) {
    return [&context, page] { push(context, page()); };
}

// The base for rows whose tap runs a callback instead of opening a ready page. Leaving out the key
// text gives the row a null key.
ViewPtr row(engine::BuildContext& context, const orlith::GlyphPtr& glyph, QString title,
            ViewPtr trailing, std::function<void()> onTap, const char* key = nullptr) {
    ListItem::Parts parts;
    parts.leading = glyphOf(glyph);
    parts.trailing = std::move(trailing);
    return ListItem::plain(bodyText(context, std::move(title)), std::move(parts), std::move(onTap),
                           key ? engine::valueKey(QString::fromLatin1(key)) : nullptr);
}

// A row that opens `page`; without `trailing` it ends with a chevron.
ViewPtr openRow(engine::BuildContext& context, const orlith::GlyphPtr& glyph, QString title,
                ViewPtr page, ViewPtr trailing, const char* key) {
    ListItem::Parts parts;
    parts.leading = glyphOf(glyph);
    parts.trailing = std::move(trailing);
    return ListItem::open(bodyText(context, std::move(title)), std::move(page), std::move(parts),
                          engine::valueKey(QString::fromLatin1(key)));
}

// Title and value are passed as functions, not as finished results, so ConfigToggleItem can
// evaluate them with the localizations and ref it supplies. The handler keeps its own type F up to
// the assignment, where it converts to the type the options declare.
template <class F>
ViewPtr toggle(engine::BuildContext& context, const orlith::GlyphPtr& glyph,
               std::function<QString(const AppLocalizations&)> title,
               std::function<bool(reactive::ViewRef&)> value, F onChanged) {
    ConfigToggleItem::Options o;
    o.provider = std::move(value);
    o.titleOf = std::move(title);
    o.onChanged = std::move(onChanged);
    o.icon = glyph;
    o.titleStyle = simpleTextStyleOf(context, SimpleTextStyle::body);
    return make<ConfigToggleItem>(std::move(o));
}

// Shared write path for the app settings: the update receives the record by value, lets the caller
// change it and returns it, so fields the caller leaves alone keep their values. The change is
// captured by reference, so the update has to run before this function returns.
void writeApp(reactive::ViewRef& ref, const std::function<void(AppSettingProps&)>& change) {
    ref.notifier(appSettingProvider).update([&](AppSettingProps s) {
        change(s);
        return s;
    });
}

// Runs detached from the switch that starts it, so the notifier passed by reference must outlive
// the wait for the system's answer. A refusal shows a warning banner and does not touch the saved
// setting.
base::Task<void> askNotificationPermission(PlatformNotifications& notifications) {
    const bool granted = co_await notifications.requestSystemPermission();
    if (!granted)
        commandShell().showBanner(currentAppLocalizations().platformNotificationPermissionDenied(),
                                  BannerLevel::warning);
}

QString localeLabel(const std::optional<Locale>& locale, const AppLocalizations& l10n) {
    return locale ? LocaleL10n::label(*locale) : l10n.defaultText();
}

QString themeLabel(ThemeMode mode, const AppLocalizations& l10n) {
    switch (mode) {
        case ThemeMode::system:
            return l10n.auto_();
        case ThemeMode::light:
            return l10n.light();
        case ThemeMode::dark:
            return l10n.dark();
    }
    // Reached only for a value outside the three enumerators. With no default case above, a
    // compiler that checks switches can point out a newly added mode.
    return l10n.auto_();
}

// The number of rows depends on the visitor. A guest gets the devices row and perhaps the
// invitation row; a signed-in account also gets the agent row and, while the draw is enabled, its
// history. Rows appear in the order they are pushed.
ViewPtr accountSection(engine::BuildContext& context, reactive::ViewRef& ref,
                       const AppLocalizations& l10n, bool signedIn, bool invitations) {
    std::vector<ViewPtr> rows;
    const ScreenLinks& links = ScreenLinks::of(context);
    if (invitations) {
        rows.push_back(links.invite.entry());
    }
    // Watched before signedIn is tested, so the watch is set up for guests as well. The data is
    // tested first because the state may hold none.
    const bool drawEnabled =
        ref.watch(platformLotteryProvider,
                  [](const PlatformLotteryViewState& s) { return s.data && s.data->enabled; });
    if (signedIn && drawEnabled) {
        // The callable is copied out of the links, so the later tap does not depend on the local
        // reference to them.
        std::function<void()> open = [&context, history = links.draw.openHistory] {
            history(context);
        };
        rows.push_back(row(context, MeGlyphs::history(), l10n.lotteryHistory(), chevron(context),
                           std::move(open), "me-lottery-history"));
    }
    const std::optional<PlatformDeviceSummary> summary =
        ref.watch(platformDevicesProvider, [](const PlatformDevicesState& s) { return s.summary; });
    // Without a summary the row ends in a bare chevron. With 2 used of a limit of 5, both numbers
    // go into the short quota text; an unlimited summary ignores them.
    std::vector<ViewPtr> quota;
    if (summary)
        quota.push_back(engine::text(
            summary->unlimited ? l10n.platformDeviceUnlimited()
                               : l10n.platformDeviceQuotaShort(summary->used, summary->limit),
            simpleTextStyleOf(context, SimpleTextStyle::caption, true)));
    quota.push_back(chevron(context));
    // This row is added for guests too, since its tap hands the page push to
    // runPlatformLoginAction and does not push directly. The inner lambda copies the pointer and
    // the link because it may run after the outer one has returned.
    rows.push_back(row(context, MeGlyphs::devices(), l10n.platformDevices(),
                       trailingRow(std::move(quota)),
                       [&context, &ref, page = links.account.devicesPage] {
                           engine::BuildContext* c = &context;
                           runPlatformLoginAction(context, ref, [c, page] {
                               return pushDevicesPage(c, page);
                           }).detach();
                       }));
    if (signedIn) {
        // The badge waits for the agent overview, while the row and its chevron appear without
        // one.
        const bool agentLoaded = ref.watch(platformAgentProvider, [](const PlatformAgentState& s) {
            return s.overview.has_value();
        });
        std::vector<ViewPtr> badge;
        if (agentLoaded)
            badge.push_back(links.agent.badge());
        badge.push_back(chevron(context));
        rows.push_back(row(context, MeGlyphs::badge(), l10n.agentCenter(),
                           trailingRow(std::move(badge)), pushing(context, links.agent.centrePage),
                           "me-agent-entry"));
    }
    return settingsSection(std::move(rows), l10n.account());
}

// A feature that is not allowed shows a lock where the chevron would be; the page given to the row
// is the same in both cases. The switches below do not depend on these two flags.
ViewPtr connectSection(engine::BuildContext& context, reactive::ViewRef& ref,
                       const AppLocalizations& l10n) {
    const bool routingAllowed = ref.watch(domainRoutingAllowedProvider);
    const bool chainAllowed = ref.watch(socks5ChainAllowedProvider);
    std::vector<ViewPtr> rows;
    rows.push_back(openRow(context, MeGlyphs::route(), l10n.domainRouting(),
                           make<SimpleDomainRoutingPage>(),
                           routingAllowed ? nullptr : smallLock(context), "me-domain-routing"));
    rows.push_back(openRow(context, MeGlyphs::link(), l10n.socks5ChainTitle(),
                           make<SimpleSocks5ChainPage>(),
                           chainAllowed ? nullptr : smallLock(context), "me-socks5-chain"));
    // The three switches do not share one record: this one and the next write the app settings,
    // the last one writes the patch config.
    rows.push_back(toggle(
        context, MeGlyphs::power(), [](const AppLocalizations& l) { return l.simpleAutoConnect(); },
        [](reactive::ViewRef& r) {
            return r.watch(appSettingProvider, [](const AppSettingProps& s) { return s.autoRun; });
        },
        [](reactive::ViewRef& r, bool v) {
            writeApp(r, [v](AppSettingProps& s) { s.autoRun = v; });
        }));
    rows.push_back(toggle(
        context, MeGlyphs::launch(), [](const AppLocalizations& l) { return l.autoLaunch(); },
        [](reactive::ViewRef& r) {
            return r.watch(appSettingProvider,
                           [](const AppSettingProps& s) { return s.autoLaunch; });
        },
        [](reactive::ViewRef& r, bool v) {
            writeApp(r, [v](AppSettingProps& s) { s.autoLaunch = v; });
        }));
    rows.push_back(toggle(
        context, MeGlyphs::shield(), [](const AppLocalizations& l) { return l.tun(); },
        [](reactive::ViewRef& r) {
            return r.watch(patchClashConfigProvider,
                           [](const PatchClashConfig& c) { return c.tun.enable; });
        },
        [](reactive::ViewRef& r, bool v) {
            // The config arrives as a copy and goes back with one field changed, so the rest of
            // the record, including the other tun fields, is carried over.
            r.notifier(patchClashConfigProvider).update([v](PatchClashConfig c) {
                c.tun.enable = v;
                return c;
            });
        }));
    return settingsSection(std::move(rows), l10n.simpleConnection(), l10n.tunDesc());
}

ViewPtr notificationsSection(engine::BuildContext& context, reactive::ViewRef& ref,
                             const AppLocalizations& l10n) {
    const int64_t unread =
        ref.watch(platformNotificationsProvider,
                  [](const PlatformNotificationState& s) { return s.unreadCount; });
    std::vector<ViewPtr> end;
    // With 3 unread the row ends in "3" and a chevron; with 0 the number is left out instead of
    // being shown as a zero.
    if (unread > 0) {
        engine::TextStyle style = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
        style.color =
            orlith::toEngineColor(orlith::BuildContextExtension::colorScheme(context).primary);
        end.push_back(engine::text(QString::number(unread), style));
    }
    end.push_back(chevron(context));
    std::vector<ViewPtr> rows;
    rows.push_back(row(context, MeGlyphs::bell(), l10n.platformNotificationCenter(),
                       trailingRow(std::move(end)),
                       pushing(context, ScreenLinks::of(context).notifications.centre)));
    rows.push_back(toggle(
        context, MeGlyphs::bell(),
        [](const AppLocalizations& l) { return l.platformNotificationSystemNotifications(); },
        [](reactive::ViewRef& r) {
            return r.watch(appSettingProvider,
                           [](const AppSettingProps& s) { return s.showSystemNotifications; });
        },
        [](reactive::ViewRef& r, bool v) {
            // The setting is saved first, and permission is asked for only when the switch goes
            // on. This handler is not a coroutine and cannot await the answer, so the task is
            // detached and reports a refusal by itself.
            writeApp(r, [v](AppSettingProps& s) { s.showSystemNotifications = v; });
            if (v)
                askNotificationPermission(r.notifier(platformNotificationsProvider)).detach();
        }));
    return settingsSection(std::move(rows), l10n.platformNotifications());
}

ViewPtr generalSection(engine::BuildContext& context, reactive::ViewRef& ref,
                       const AppLocalizations& l10n, bool advanced) {
    const std::optional<std::string> saved =
        ref.watch(appSettingProvider, [](const AppSettingProps& s) { return s.locale; });
    // The setting is stored as text while the row offers locales, so it passes through
    // meLanguageChoiceOf on the way in and savedLocaleOf on the way out.
    const std::optional<Locale> current = meLanguageChoiceOf(saved);
    const ThemeMode mode =
        ref.watch(themeSettingProvider, [](const ThemeProps& t) { return t.themeMode; });
    const engine::TextStyle body = simpleTextStyleOf(context, SimpleTextStyle::body);
    std::vector<ViewPtr> rows;
    ListItem::Parts language;
    language.leading = glyphOf(MeGlyphs::language());
    // The label function takes its own copy of l10n because it can be called after this function
    // has returned. Choosing the first option clears the setting, and choosing the Chinese one
    // stores "zh_CN".
    rows.push_back(ListItem::options<std::optional<Locale>>(
        bodyText(context, l10n.language()), meLanguageOptions(), current,
        [l10n](const std::optional<Locale>& l) { return localeLabel(l, l10n); },
        [&ref](std::optional<Locale> choice) {
            writeApp(ref, [&](AppSettingProps& s) { s.locale = savedLocaleOf(choice); });
        },
        body, std::move(language), engine::valueKey(QStringLiteral("me-language"))));
    ListItem::Parts themeParts;
    themeParts.leading = glyphOf(MeGlyphs::theme());
    rows.push_back(ListItem::options<ThemeMode>(
        bodyText(context, l10n.theme()), {ThemeMode::system, ThemeMode::light, ThemeMode::dark},
        mode, [l10n](const ThemeMode& m) { return themeLabel(m, l10n); },
        [&ref](ThemeMode m) {
            ref.notifier(themeSettingProvider).update([m](ThemeProps t) {
                t.themeMode = m;
                return t;
            });
        },
        body, std::move(themeParts), engine::valueKey(QStringLiteral("me-theme"))));
    // Without the advanced features the lock is wrapped in a tooltip that explains it, which the
    // plain locks of the connection rows do not have.
    rows.push_back(openRow(
        context, MeGlyphs::sliders(), l10n.advancedSettings(), make<SimpleAdvancedSettingsPage>(),
        advanced ? nullptr
                 : make<orlith::Tooltip>(l10n.advancedSettingsLocked(), smallLock(context)),
        "me-advanced-settings"));
    return settingsSection(std::move(rows), l10n.general());
}

// Starts from the rows the support link supplies and appends the about row, which therefore comes
// last.
ViewPtr supportSection(engine::BuildContext& context, reactive::ViewRef& ref,
                       const AppLocalizations& l10n) {
    const ScreenLinks& links = ScreenLinks::of(context);
    std::vector<ViewPtr> rows = links.support.rows();
    // The download state is a variant, and only its UpdateReady alternative raises the dot.
    const bool updateReady = ref.watch(
        updateDownloadStateProvider,
        [](const UpdateDownloadState& s) { return std::holds_alternative<UpdateReady>(s); });
    std::vector<ViewPtr> end;
    if (updateReady)
        end.push_back(errorDot(context, engine::valueKey(QStringLiteral("me-about-update-dot"))));
    end.push_back(chevron(context));
    rows.push_back(row(context, MeGlyphs::info(), l10n.platformAbout(), trailingRow(std::move(end)),
                       pushing(context, links.account.aboutPage), "me-about-entry"));
    return settingsSection(std::move(rows), l10n.platformSupport());
}

// Stretching gives the children the full width of the column, and the minimum main size keeps its
// height to that of its content.
ViewPtr spacedColumn(std::vector<ViewPtr> children) {
    engine::FlexConfig c =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, 14);
    return engine::column(std::move(children), c);
}

// Works in three steps: read what decides visibility, build the sections, then arrange them. The
// section functions use this same ref, so what they watch counts as watched by the page as a
// whole.
ViewPtr buildMe(engine::BuildContext& context, reactive::ViewRef& ref,
                engine::ScrollControllerPtr scroll) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const bool platformOnly = ref.watch(platformOnlyProvider);
    const SimpleAccountPresentation account = watchSimpleAccount(ref);
    const bool signedIn = account.signedIn();
    // Reduces the invite state to the two flags needed here, with equality so that two selections
    // can be compared as one value. When present is false, enabled is false too.
    struct Invite {
        bool present = false, enabled = false;
        bool operator==(const Invite&) const = default;
    };
    const Invite invite = ref.watch(platformInviteProvider, [](const PlatformInviteState& s) {
        return Invite{s.overview.has_value(), s.overview && s.overview->enabled};
    });
    const bool isAgent = ref.watch(platformAgentProvider, [](const PlatformAgentState& s) {
        return s.overview && s.overview->isAgent();
    });
    const bool dismissed = ref.watch(
        appSettingProvider, [](const AppSettingProps& s) { return s.inviteBannerDismissed; });
    const bool invitations = meInvitationsVisible(invite.present, invite.enabled, isAgent);
    // Stricter than the invitation row: with no overview, invitations can be true and the banner
    // still stays off. It also needs a signed-in account and goes away once dismissed.
    const bool banner = signedIn && invitations && invite.present && !dismissed;

    ViewPtr card = make<PlatformMembershipCard>(true);
    ViewPtr bannerView = banner ? ScreenLinks::of(context).invite.banner() : nullptr;
    ViewPtr accountRows = accountSection(context, ref, l10n, signedIn, invitations);
    ViewPtr connect = connectSection(context, ref, l10n);
    ViewPtr notifications = notificationsSection(context, ref, l10n);
    ViewPtr general = generalSection(context, ref, l10n, account.hasAdvancedFeatures());
    ViewPtr support = supportSection(context, ref, l10n);
    ViewPtr logout = make<PlatformLogoutButton>();

    // The same view pointers go into two arrangements, the flat list here and the grouped one
    // below, and the page body receives both.
    std::vector<ViewPtr> children{card};
    std::vector<ViewPtr> left{card};
    if (bannerView) {
        children.push_back(bannerView);
        left.push_back(bannerView);
    }
    children.insert(children.end(),
                    {accountRows, connect, notifications, general, support, logout});
    left.insert(left.end(), {accountRows, notifications});
    // With the banner, the flat list holds 8 views and this one 5, the first being a column of 4;
    // without it the counts are 7, 5 and 3. A new section has to be added to both arrangements, or
    // it will be absent from one.
    std::vector<ViewPtr> wide{spacedColumn(std::move(left)), connect, general, support, logout};

    Scaffold::Options options;
    SimpleTextOptions strong;
    strong.strong = true;
    options.titleView = engine::text(
        l10n.simpleMe(), simpleTextStyleOf(context, SimpleTextStyle::pageTitle, strong));
    return make<Scaffold>(
        make<SimplePageScroll>(
            std::move(scroll),
            make<SimplePageBody>(platformOnly, std::move(children), std::move(wide))),
        l10n.simpleMe(), std::move(options));
}

// Signing in or out takes the page back to its top: the two layouts differ in length.
class MePage final : public engine::StatefulView {
public:
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Owns the scroll controller, so the position lasts from one build to the next. A controller
// created in build would be a new one each time, and the listener would no longer move the one on
// screen.
class MeState final : public reactive::ConsumerState<MePage> {
public:
    void initState() override {
        // Stored before the listener is registered, so the first account change is compared with
        // the real starting state and not with the default false.
        signedIn_ = signedIn();
        // Heard as the account changes, before the next build lays out the other layout.
        ref().listen<PlatformAccountState>(
            platformAccountProvider,
            [this](const std::optional<PlatformAccountState>&, const PlatformAccountState&) {
                // The token is read again through the same helper that set the stored flag, so
                // both sides of the comparison rest on one test.
                const bool now = signedIn();
                // Account changes that leave the session as it was must not move the page, or the
                // reader would lose their place. On a step from false to true, or back, the new
                // flag is stored and the page jumps to offset 0.
                if (now == signedIn_)
                    return;
                signedIn_ = now;
                scroll_->jumpTo(0);
            });
    }
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        return buildMe(context, ref, scroll_);
    }

private:
    bool signedIn() { return ref().notifier(platformAccountProvider).token().has_value(); }

    bool signedIn_ = false;
    engine::ScrollControllerPtr scroll_ = std::make_shared<engine::ScrollController>();
};

// Defined down here because make_shared needs the complete MeState type.
std::shared_ptr<engine::StateBase> MePage::createState() const {
    return std::make_shared<MeState>();
}

}  // namespace

// Keeps no state itself, which lets the stateful page and its state stay inside the unnamed
// namespace.
engine::ViewPtr SimpleMeView::build(engine::BuildContext&, reactive::ViewRef&) const {
    return make<MePage>();
}

engine::ViewPtr PlatformMeIcon::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    // Selects a yes or no and not the count, so going from 3 unread to 4 leaves the selected value
    // the same.
    const bool unread =
        ref.watch(platformNotificationsProvider,
                  [](const PlatformNotificationState& s) { return s.unreadCount > 0; });
    const bool updateReady = ref.watch(
        updateDownloadStateProvider,
        [](const UpdateDownloadState& s) { return std::holds_alternative<UpdateReady>(s); });
    // The logo goes in first because a stack paints later children over earlier ones, and the dot
    // has to lie on top.
    std::vector<ViewPtr> layers{make<BrandLogo>(size)};
    if (unread || updateReady)
        layers.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{std::nullopt, 0.0, 0.0, std::nullopt, std::nullopt,
                                       std::nullopt},
            errorDot(context, engine::valueKey(QStringLiteral("me-icon-dot")))));
    return make<engine::SizedBox>(
        size, size,
        make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                            engine::StackFit::loose, engine::Clip::none));
}

}  // namespace velquin
