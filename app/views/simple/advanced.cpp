#include "app/views/simple/advanced.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/setup.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/config_item.h"
#include "app/views/simple/account.h"
#include "app/views/simple/common.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/settings_form.h"
#include "app/views/simple/style.h"
#include "engine/services/clipboard.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"

namespace velquin {

std::optional<QString> lanAddressOf(const std::optional<std::string>& localIp, int64_t mixedPort) {
    if (!localIp || localIp->empty())
        return std::nullopt;
    return QString::fromStdString(*localIp) + QLatin1Char(':') + QString::number(mixedPort);
}

namespace {

using engine::make;
using engine::ViewPtr;

ViewPtr glyphOf(const orlith::GlyphPtr& glyph, double size = 22) {
    orlith::GlyphIcon::Options o;
    o.size = size;
    return make<orlith::GlyphIcon>(glyph, o);
}

ViewPtr column(std::vector<ViewPtr> children, double spacing) {
    engine::FlexConfig c =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, spacing);
    return engine::column(std::move(children), c);
}

// A row the plan does not include: the same texts, glyph and styles as the unlocked row (so the
// page keeps its shape on unlock), a lock, no tap.
ViewPtr lockedItem(engine::BuildContext& context, const orlith::GlyphPtr& glyph, QString title,
                   QString subtitle, const char* key) {
    ListItem::Parts parts;
    parts.leading = glyphOf(glyph);
    parts.subtitle = engine::text(std::move(subtitle),
                                  simpleTextStyleOf(context, SimpleTextStyle::caption, true));
    orlith::GlyphIcon::Options lock;
    lock.size = 18;
    lock.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
    parts.trailing = make<orlith::GlyphIcon>(MeGlyphs::lock(), lock);
    return ListItem::plain(
        engine::text(std::move(title), simpleTextStyleOf(context, SimpleTextStyle::body)),
        std::move(parts), {}, engine::valueKey(QString::fromLatin1(key)));
}

ViewPtr lockedCard(engine::BuildContext& context, const AppLocalizations& l10n, bool guest) {
    orlith::Card::Options o;
    o.passive = true;
    o.radius = 24;
    o.padding = engine::EdgeInsets::all(18);
    return make<orlith::Card>(
        o, column({engine::text(guest ? l10n.advancedSettingsLoginRequired()
                                      : l10n.advancedSettingsProfessionalRequired(),
                                simpleTextStyleOf(context, SimpleTextStyle::title, false, true)),
                   engine::text(guest ? l10n.advancedSettingsDescription()
                                      : l10n.advancedSettingsUpgradeHint(),
                                simpleTextStyleOf(context, SimpleTextStyle::caption, true)),
                   make<engine::Align>(engine::Alignment::centerLeft(),
                                       make<PlatformMembershipAction>(false))},
                  10));
}

void copyLanAddress(const QString& address) {
    engine::Clipboard::current().setText(address);
    commandShell().showBanner(currentAppLocalizations().copySuccess(), BannerLevel::success);
}

}  // namespace

engine::ViewPtr SimpleAdvancedSettingsPage::build(engine::BuildContext& context,
                                                  reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const SimpleAccountPresentation account = watchSimpleAccount(ref);
    const bool unlocked = account.hasAdvancedFeatures();
    const Mode mode =
        ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) { return c.mode; });
    const bool allowLan =
        ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) { return c.allowLan; });

    std::vector<ViewPtr> children;
    if (!unlocked)
        children.push_back(
            lockedCard(context, l10n, account.status() == SimpleAccountStatus::guest));

    ViewPtr modes = make<SimpleSegmentedControl<Mode>>(
        std::vector<std::pair<Mode, QString>>{{Mode::rule, l10n.simpleRule()},
                                              {Mode::global, l10n.simpleGlobal()}},
        mode,
        [&ref, mode](Mode next) {
            if (next != mode)
                ref.notifier(setupActionProvider).changeMode(next).detach();
        },
        false, engine::valueKey(QStringLiteral("advanced-routing-mode")));
    children.push_back(settingsSection(
        std::vector<ViewPtr>{make<engine::Padding>(engine::EdgeInsets::all(12), modes)},
        l10n.simpleRouting()));

    std::vector<ViewPtr> rows;
    if (unlocked) {
        ConfigToggleItem::Options bypass;
        bypass.provider = [](reactive::ViewRef& r) {
            return r.watch(networkSettingProvider,
                           [](const NetworkProps& n) { return n.bypassPrivateRoute; });
        };
        bypass.titleOf = [](const AppLocalizations& l) { return l.bypassPrivateRoute(); };
        bypass.subtitleOf = [](const AppLocalizations& l) {
            return l.advancedSettingsBypassPrivateDesc();
        };
        bypass.onChanged = [](reactive::ViewRef& r, bool v) {
            r.notifier(networkSettingProvider).update([v](NetworkProps n) {
                n.bypassPrivateRoute = v;
                return n;
            });
        };
        bypass.icon = MeGlyphs::bypassPrivate();
        bypass.titleStyle = simpleTextStyleOf(context, SimpleTextStyle::body);
        bypass.subtitleStyle = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
        bypass.iconSize = 22;
        rows.push_back(make<ConfigToggleItem>(
            std::move(bypass), engine::valueKey(QStringLiteral("advanced-bypass-private"))));

        ConfigToggleItem::Options lan;
        lan.provider = [](reactive::ViewRef& r) {
            return r.watch(patchClashConfigProvider,
                           [](const PatchClashConfig& c) { return c.allowLan; });
        };
        lan.titleOf = [](const AppLocalizations& l) { return l.allowLan(); };
        lan.subtitleOf = [](const AppLocalizations& l) { return l.advancedSettingsAllowLanDesc(); };
        lan.onChanged = [](reactive::ViewRef& r, bool v) {
            r.notifier(patchClashConfigProvider).update([v](PatchClashConfig c) {
                c.allowLan = v;
                return c;
            });
        };
        lan.icon = MeGlyphs::allowLan();
        lan.titleStyle = simpleTextStyleOf(context, SimpleTextStyle::body);
        lan.subtitleStyle = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
        lan.iconSize = 22;
        rows.push_back(make<ConfigToggleItem>(
            std::move(lan), engine::valueKey(QStringLiteral("advanced-allow-lan"))));

        if (allowLan) {
            const int64_t port = ref.watch(patchClashConfigProvider,
                                           [](const PatchClashConfig& c) { return c.mixedPort; });
            const std::optional<QString> address = lanAddressOf(ref.watch(localIpProvider), port);
            orlith::IconButton::Options copy;
            copy.icon = glyphOf(MeGlyphs::copy(), 18);
            copy.tooltip = l10n.copy();
            if (address)
                copy.onPressed = [a = *address] { copyLanAddress(a); };
            ListItem::Parts parts;
            parts.leading = glyphOf(MeGlyphs::link());
            parts.subtitle =
                engine::text(address.value_or(l10n.noNetwork()),
                             simpleTextStyleOf(context, SimpleTextStyle::caption, true));
            parts.trailing = make<orlith::IconButton>(
                copy, engine::valueKey(QStringLiteral("advanced-lan-copy")));
            rows.push_back(ListItem::plain(
                engine::text(l10n.intranetIP(), simpleTextStyleOf(context, SimpleTextStyle::body)),
                std::move(parts), {}, engine::valueKey(QStringLiteral("advanced-lan-endpoint"))));
        }
    } else {
        rows.push_back(lockedItem(context, MeGlyphs::bypassPrivate(), l10n.bypassPrivateRoute(),
                                  l10n.advancedSettingsBypassPrivateDesc(),
                                  "advanced-bypass-private"));
        rows.push_back(lockedItem(context, MeGlyphs::allowLan(), l10n.allowLan(),
                                  l10n.advancedSettingsAllowLanDesc(), "advanced-allow-lan"));
    }
    children.push_back(
        settingsSection(std::move(rows), l10n.advancedSettingsApplicationsAndNetwork()));
    return make<Scaffold>(make<SimplePageBody>(false, std::move(children)),
                          l10n.advancedSettings());
}

}  // namespace velquin
