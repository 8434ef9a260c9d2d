/*
 * Draws the card with the current line, the connect button and the mode switch. Plain functions at
 * the top choose the line's name, whether a delay belongs to it and how that delay reads, working
 * from a CurrentLineInputs value without any provider. CurrentLine fills that value from the
 * providers, then uses the resulting name to look up the catalogue line and group behind the
 * title, country and rate. The delay sits in a view of its own, so a new measurement need not
 * rebuild the rest.
 */
#include "app/views/simple/connection_card.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/actions/setup.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform_account.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "app/ui/delay_color.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/views/simple/account.h"
#include "app/views/simple/common.h"
#include "app/views/simple/connection_control.h"
#include "app/views/simple/line_order.h"
#include "app/views/simple/line_tag.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/tooltip.h"

namespace velquin {

// Prefers the choice stored for the profile's current group. If no group is set, or it has no
// entry, the map's first entry stands in, and an empty map gives nothing.
std::optional<std::string> storedLineChoice(const std::optional<Profile>& profile) {
    if (!profile) {
        return std::nullopt;
    }
    if (profile->currentGroupName) {
        if (const std::string* v = profile->selectedMap.find(*profile->currentGroupName)) {
            return *v;
        }
    }
    if (profile->selectedMap.empty()) {
        return std::nullopt;
    }
    return profile->selectedMap.begin()->second;
}

namespace {

// Names of built-in policies, not of lines; currentLineName does not offer a stored one as the
// line. The comparison is case-sensitive.
bool isBuiltInChoice(const std::string& name) {
    return name == "DIRECT" || name == "REJECT" || name == "REJECT-DROP" || name == "COMPATIBLE";
}

}  // namespace

// The order of the checks is the priority. A missing account line outranks even direct mode, and a
// live selection outranks the stored choice. Before any groups are loaded, a stored "Tokyo 1" is
// shown as it is, while a stored "DIRECT" falls through to the text about lines after connecting.
QString currentLineName(const CurrentLineInputs& in, const AppLocalizations& l10n) {
    if (!in.accountLine) {
        return l10n.simpleNoAvailableLine();
    }
    if (in.mode == Mode::direct) {
        return l10n.simpleDirect();
    }
    if (in.selected) {
        return QString::fromStdString(*in.selected);
    }
    // The stored choice stands in only while there is no current group; with a group but no
    // selection yet, the last text below is used.
    if (!in.hasCurrentGroup && in.storedChoice && !in.storedChoice->empty() &&
        !isBuiltInChoice(*in.storedChoice)) {
        return QString::fromStdString(*in.storedChoice);
    }
    // Groups are there but none is current, so connecting would not bring a line; with no groups
    // at all it still may.
    if (!in.groupsEmpty && !in.hasCurrentGroup) {
        return l10n.simpleNoAvailableLine();
    }
    return l10n.simpleLinesAfterConnect();
}

// True when the shown text is a line's name and not one of the placeholders. Without a live
// selection the stored choice must equal the shown name: a stored "DIRECT" was passed over for a
// placeholder, does not match it, and so gets no delay.
bool currentLineShowsDelay(const CurrentLineInputs& in, const QString& shownName) {
    return in.accountLine && in.mode != Mode::direct &&
           (in.selected ||
            (in.storedChoice && QString::fromStdString(*in.storedChoice) == shownName));
}

// A running test hides the previous result. After that, no value gives a dash, and anything below
// 1 is a failure code put into words, so 0 and -1 never appear as times; 1 reads "1 ms".
QString currentDelayText(std::optional<DelayTestPhase> phase, std::optional<int64_t> delay,
                         const AppLocalizations& l10n) {
    if (phase) {
        return QStringLiteral("…");
    }
    if (!delay) {
        return QStringLiteral("—");
    }
    if (*delay < 1) {
        return delayFailureText(int(*delay), l10n);
    }
    return QString::number(*delay) + QStringLiteral(" ms");
}

namespace {

using engine::make;
using engine::ViewPtr;
using S = SimpleTextStyle;

// The icon for direct mode, built on the first call and shared afterwards. Both arcs have the same
// centre, near (12, 19.9), with radii 13.5 and 8.5, so changing the end points of one alone would
// make them uneven.
const orlith::GlyphPtr& signalArcs() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::line, false,
                QStringLiteral("M3.32 9.56 A13.5 13.5 0 0 1 20.68 9.56")),
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::line, false,
                QStringLiteral("M6.54 13.39 A8.5 8.5 0 0 1 17.46 13.39")),
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::detail, true, 12, 18.6,
                                                        1.7),
        });
    return g;
}

ViewPtr oneLine(QString text, engine::TextStyle style) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    return make<engine::Text>(std::move(text), o);
}

// Watches the delay and the test phase itself, so that CurrentLine does not have to depend on
// them.
class CurrentDelay final : public reactive::ConsumerView {
public:
    CurrentDelay(std::string name, std::optional<std::string> testUrl)
        : name(std::move(name)), testUrl(std::move(testUrl)) {}
    std::string name;
    std::optional<std::string> testUrl;

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        // The test URL is part of the key: results for one line measured against two URLs are kept
        // apart, so this must be the URL the line's group uses.
        const DelayKey key{name, testUrl};
        const std::optional<int64_t> delay = ref.watch(delayProvider(key));
        const std::optional<DelayTestPhase> phase = ref.watch(delayTestPhaseProvider(key));
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        // Without a colour for the delay, as may be before a first test, the muted text colour is
        // used. Dot and text share the result.
        const engine::Color color = orlith::toEngineColor(
            DelayColorScheme::delayColor(scheme, delay).value_or(scheme.onSurfaceVariant));
        const AppLocalizations l10n = AppLocalizations::of(context);
        engine::TextStyle style = simpleTextStyleOf(context, S::caption, false, false);
        style.color = color;
        engine::BoxDecoration dot;
        dot.color = color;
        dot.shape = engine::BoxShape::circle;
        engine::FlexConfig row = engine::rowConfig();
        row.spacing = 6;
        return engine::row(
            {make<engine::SizedBox>(7.0, 7.0, make<engine::DecoratedBox>(dot)),
             make<engine::Flexible>(oneLine(
                 l10n.delay() + QLatin1Char(' ') + currentDelayText(phase, delay, l10n), style))},
            row);
    }
};

// Gathers the inputs, settles the name first and derives the rest from it. The whole row is one
// button that opens the list of lines.
class CurrentLine final : public reactive::ConsumerView {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const Mode mode = ref.watch(patchClashConfigProvider, [](const auto& c) { return c.mode; });
        const std::optional<Group> group = ref.watch(simpleCurrentGroupProvider);
        const std::optional<Profile> profile = ref.watch(currentProfileProvider);
        const SimpleAccountPresentation account = watchSimpleAccount(ref);
        const std::vector<Group>& groups = ref.watch(groupsProvider);

        CurrentLineInputs in;
        in.mode = mode;
        in.hasCurrentGroup = group.has_value();
        in.groupsEmpty = groups.empty();
        in.storedChoice = storedLineChoice(profile);
        // The profile in use must be the one that belongs to the active account. With any other
        // profile the row shows no available line and the account's summary.
        in.accountLine = account.active() && profile && account.state().profileId == profile->id;
        if (group) {
            in.selected = ref.watch(selectedProxyNameProvider(group->name));
        }
        const QString name = currentLineName(in, l10n);
        // May hold a line, a group or a placeholder text. The lookups below treat a placeholder
        // like any other name without a match and come back empty.
        const std::string rawName = name.toStdString();
        const std::optional<PlatformLine> catalogLine = ref.watch(
            platformLinesProvider,
            [rawName](const std::optional<PlatformLineCatalog>& c) -> std::optional<PlatformLine> {
                if (c) {
                    for (const PlatformLine& l : c->lines) {
                        if (l.name == rawName) {
                            return l;
                        }
                    }
                }
                return std::nullopt;
            });
        // When the shown name is itself a group, this is the member it currently uses.
        const std::optional<std::string> groupNow =
            ref.watch(groupsProvider, [rawName](const std::vector<Group>& gs) {
                for (const Group& g : gs) {
                    if (g.name == rawName) {
                        return g.now;
                    }
                }
                return std::optional<std::string>{};
            });
        // Points into catalogLine, so it must not be kept beyond this build.
        const PlatformLine* line = catalogLine ? &*catalogLine : nullptr;
        // The rate may come from another line than the title. If the name is a group "Auto" that
        // now uses "Tokyo 1", the title and country still follow "Auto", while the rate tag is
        // that of "Tokyo 1".
        std::optional<PlatformLine> rateLine = catalogLine;
        if (!rateLine && groupNow) {
            const std::string now = *groupNow;
            rateLine = ref.watch(
                platformLinesProvider,
                [now](const std::optional<PlatformLineCatalog>& c) -> std::optional<PlatformLine> {
                    if (c) {
                        for (const PlatformLine& l : c->lines) {
                            if (l.name == now) {
                                return l;
                            }
                        }
                    }
                    return std::nullopt;
                });
        }

        QString title = simpleLineLabel(name, line);
        const SimpleLineRoute route = simpleLineRoute(name, line);
        std::optional<QString> suffix = route.label;
        // A relay route brings its own label; otherwise the suffix is the tag taken from the
        // line's name.
        if (!route.relay) {
            suffix = simpleLineName(name).tag;
        }
        // An empty suffix must not leave a dangling separator. A label "Tokyo" with the suffix
        // "Relay" becomes "Tokyo · Relay".
        if (suffix && !suffix->isEmpty()) {
            title += QStringLiteral(" · ") + *suffix;
        }
        std::optional<QString> country;
        // The catalogue's country code wins; the name is consulted only when there is none.
        if (line && line->countryCode) {
            country = QString::fromStdString(*line->countryCode);
        } else {
            country = simpleLineCountry(name);
        }
        ViewPtr icon = make<SimpleIcon>(mode == Mode::direct ? signalArcs() : AppGlyphs::globe(),
                                        false, country);

        engine::FlexConfig titleRow = engine::rowConfig();
        titleRow.spacing = 5;
        titleRow.mainAxisSize = engine::MainAxisSize::min;
        std::vector<ViewPtr> titleItems{make<engine::Flexible>(
            oneLine(title, simpleTextStyleOf(context, S::body, false, true)))};
        // A null result means there is no rate to show, and the chevron then follows the title
        // directly.
        if (ViewPtr rate = simpleLineRateTag(rateLine ? &*rateLine : nullptr)) {
            titleItems.push_back(rate);
        }
        orlith::GlyphIcon::Options chevron;
        chevron.size = 14;
        titleItems.push_back(make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), chevron));

        ViewPtr second;
        if (currentLineShowsDelay(in, name)) {
            // Passes the group's test URL, or none without a group, so the delay is looked up
            // under the matching key.
            second = make<CurrentDelay>(rawName, group ? group->testUrl : std::nullopt);
        } else {
            // An account summary is a sentence: it wraps onto a second line between words
            // rather than being cut inside one.
            engine::Text::Options o;
            o.style = simpleTextStyleOf(context, S::caption, true, false);
            o.maxLines = 2;
            o.overflow = engine::TextOverflow::ellipsis;
            // With an account line but no delay, as in direct mode, this names the mode; without
            // an account line it tells the account's state instead.
            second = make<engine::Text>(
                in.accountLine ? SimpleModeL10n::simpleLabel(mode) : account.summary(l10n), o);
        }
        engine::FlexConfig column = engine::columnConfig();
        column.crossAxisAlignment = engine::CrossAxisAlignment::start;
        column.mainAxisSize = engine::MainAxisSize::min;
        column.spacing = 4;
        engine::FlexConfig row = engine::rowConfig();
        row.spacing = 10;
        ViewPtr content = engine::row(
            {icon, make<engine::Expanded>(engine::column(
                       {engine::row(std::move(titleItems), titleRow), second}, column))},
            row);

        orlith::PressSurfaceOptions press;
        press.color = orlith::Color(0, 0, 0, 0);
        press.shape = orlith::AppShape::all(16);
        press.look = orlith::PressLook::ink;
        press.onPressed = [&context, &ref] { openSimpleLines(context, ref); };
        // One button for a screen reader: what it is and the line it shows, pressed and
        // focused as the surface below.
        engine::SemanticsConfiguration sem;
        sem.isButton = true;
        sem.label = l10n.simpleCurrentLine();
        sem.mergesDescendants = true;
        return make<orlith::Tooltip>(
            l10n.simpleSwitchLine(),
            make<engine::Semantics>(
                sem, make<orlith::PressSurface>(press, std::move(content),
                                                engine::valueKey("connection-current-line"))));
    }
};

}  // namespace

// Puts the line and the connect button in one row above the mode switch. The line takes the width
// the button leaves, so a long name is cut rather than pushing the button out.
ViewPtr SimpleConnectionCard::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const Mode mode = ref.watch(patchClashConfigProvider, [](const auto& c) { return c.mode; });
    // Taken during the build so that the switch's callback holds the action itself and needs no
    // ref later.
    SetupAction* setup = &ref.notifier(setupActionProvider);

    engine::FlexConfig top = engine::rowConfig();
    top.spacing = 12;
    ViewPtr lineRow = engine::row(
        {make<engine::Expanded>(make<CurrentLine>()), make<SimpleConnectionButton>()}, top);
    // Offers rule and global only. The current mode can also be direct, which has no segment of
    // its own here.
    ViewPtr modes = make<SimpleSegmentedControl<Mode>>(
        std::vector<std::pair<Mode, QString>>{{Mode::rule, l10n.simpleRule()},
                                              {Mode::global, l10n.simpleGlobal()}},
        mode, [setup](Mode m) { setup->changeMode(m).detach(); }, true,
        engine::valueKey("connection-mode-switch"));

    engine::FlexConfig column = engine::columnConfig();
    column.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
    column.mainAxisSize = engine::MainAxisSize::min;
    // Compact tightens the vertical distances alone: the gap goes from 12 to 8 and the top and
    // bottom padding from 14 to 10, while the sides stay at 14.
    column.spacing = compact ? 8 : 12;
    orlith::Card::Options o;
    o.passive = true;
    o.radius = 24;
    o.padding = engine::EdgeInsets{14, compact ? 10.0 : 14.0, 14, compact ? 10.0 : 14.0};
    return make<orlith::Card>(o, engine::column({lineRow, modes}, column));
}

}  // namespace velquin
