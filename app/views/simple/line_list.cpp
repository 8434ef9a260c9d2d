/*
 * Turns line and group records into the cards of a line picker. Three row views fill a
 * LineLayoutParts, LineLayout arranges it, and cardOf adds the selected state and the tap handler.
 * What a row shows comes from providers watched during build: the selected name, the group's
 * current line, the delay and its test phase. A tap on a usable or automatic row goes to
 * selectGroupProxy. A tap on a locked row with an unlock plan starts the unlockLine coroutine,
 * which asks first and then opens the store.
 */
#include "app/views/simple/line_list.h"

#include <algorithm>
#include <cmath>

#include "app/common/util/string.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/app.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/state/groups.h"
#include "app/ui/delay_color.h"
#include "app/ui/font_family.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/select_group_proxy.h"
#include "app/views/simple/common.h"
#include "app/views/simple/line_order.h"
#include "app/views/simple/line_tag.h"
#include "app/views/simple/lines.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/style.h"
#include "base/task.h"
#include "engine/rendering/object.h"
#include "engine/views/basic.h"
#include "engine/views/wrap.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/tooltip.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// ---- shared pieces ----

namespace {

using S = SimpleTextStyle;

orlith::GlyphPtr glyphOf(std::vector<orlith::GlyphShapePtr> shapes) {
    return std::make_shared<orlith::Glyph>(std::move(shapes));
}

orlith::GlyphShapePtr line(const char* path) {
    return std::make_shared<orlith::GlyphPath>(orlith::GlyphRole::line, false,
                                               QString::fromLatin1(path));
}

const orlith::GlyphPtr& directGlyph() {
    static const orlith::GlyphPtr g = glyphOf({line("M4 12h15"), line("M14 7l5 5-5 5")});
    return g;
}

const orlith::GlyphPtr& rejectGlyph() {
    // The slash runs from (6.5, 17.5) to (17.5, 6.5). Both ends lie about 7.8 from the centre, so
    // it stays inside the circle of radius 8.
    static const orlith::GlyphPtr g =
        glyphOf({std::make_shared<orlith::GlyphCircle>(orlith::GlyphRole::line, false, 12, 12, 8),
                 line("M6.5 17.5l11-11")});
    return g;
}

// Stacked layers: a group of lines.
const orlith::GlyphPtr& groupGlyph() {
    static const orlith::GlyphPtr g =
        glyphOf({line("M12 4l8 4-8 4-8-4z"), line("M4 12l8 4 8-4"), line("M4 16l8 4 8-4")});
    return g;
}

// A circular arrow: the core's own choice.
const orlith::GlyphPtr& autoGlyph() {
    static const orlith::GlyphPtr g =
        glyphOf({line("M19 12a7 7 0 1 1-2.05-4.95"), line("M17.5 3.5v4h-4")});
    return g;
}

const orlith::GlyphPtr& pinGlyph() {
    static const orlith::GlyphPtr g = glyphOf({line("M9 4h6l-1 6 3 3H7l3-3z"), line("M12 13v7")});
    return g;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The record's code wins over a flag in the name; with neither, the result is empty and the icon
// gets no country.
std::optional<QString> countryOf(const QString& name, const PlatformLine* line) {
    if (line && line->countryCode)
        return q(*line->countryCode);
    return simpleLineCountry(name);
}

engine::Text::Options textOptions(engine::TextStyle style, std::optional<int> maxLines) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = maxLines;
    if (maxLines)
        o.overflow = engine::TextOverflow::ellipsis;
    return o;
}

ViewPtr cardOf(bool selected, std::function<void()> onTap, ViewPtr child,
               engine::KeyPtr key = nullptr) {
    orlith::Card::Options o;
    o.selected = selected;
    o.onTap = std::move(onTap);
    o.radius = 24;
    o.padding = engine::EdgeInsets{14, 12, 14, 12};
    return make<orlith::Card>(std::move(o), std::move(child), std::move(key));
}

// Input of LineLayout. A null entry in tags is skipped, so a caller may push the result of a tag
// helper unchecked. Entries of trailing are not tested and must be real views; an empty trailing
// drops the end cell.
struct LineLayoutParts {
    ViewPtr icon;
    bool selected = false;
    QString title;
    std::optional<QString> routeLabel;
    std::optional<QString> subtitle;
    std::vector<ViewPtr> tags;
    std::vector<ViewPtr> trailing;
};

// The icon (with the check badge when selected), the title run and subtitle, the trailing row.
class LineLayout final : public engine::StatelessView {
public:
    explicit LineLayout(LineLayoutParts parts) : parts(std::move(parts)) {}
    LineLayoutParts parts;
    ViewPtr build(engine::BuildContext& context) const override {
        ViewPtr icon = parts.icon;
        if (parts.selected) {
            // The two insets of -4 push the badge past the icon's edge, and Clip::none keeps that
            // overhang visible.
            icon = make<engine::Stack>(
                std::vector<ViewPtr>{
                    icon, make<engine::Positioned>(
                              engine::Positioned::Insets{{}, {}, -4.0, -4.0, {}, {}},
                              make<orlith::SelectionBadge>(20.0, orlith::Glyphs::check()))},
                engine::Alignment::topLeft(), engine::StackFit::loose, engine::Clip::none);
        }
        SimpleTextOptions strong;
        strong.strong = true;
        SimpleTextOptions muted;
        muted.muted = true;
        // The name is the service's: its own direction run beside the route label.
        engine::TextSpan title{
            isolatedText(parts.title), simpleTextStyleOf(context, S::body, strong), {}};
        // The label is a child span of the title, so both flow as one text and share its limit of
        // two lines.
        if (parts.routeLabel)
            title.children.push_back({QStringLiteral(" \u00B7 ") + *parts.routeLabel,
                                      simpleTextStyleOf(context, S::body, muted),
                                      {}});
        // The title comes first and the tags follow; Wrap moves a tag that no longer fits to the
        // next run. The base style is empty because the spans carry their own.
        std::vector<ViewPtr> run{
            make<engine::Text>(std::move(title), textOptions(engine::TextStyle{}, 2))};
        for (const ViewPtr& tag : parts.tags)
            if (tag)
                run.push_back(tag);
        ViewPtr texts = make<engine::Wrap>(
            engine::WrapConfig{.spacing = 6,
                               .runSpacing = 4,
                               .crossAxisAlignment = engine::WrapCrossAlignment::center},
            std::move(run));
        if (parts.subtitle) {
            engine::FlexConfig column = engine::columnConfig();
            column.crossAxisAlignment = engine::CrossAxisAlignment::start;
            column.mainAxisSize = engine::MainAxisSize::min;
            column.spacing = 2;
            texts = engine::column(
                {std::move(texts),
                 make<engine::Text>(*parts.subtitle,
                                    textOptions(simpleTextStyleOf(context, S::caption, muted), 2))},
                column);
        }
        std::vector<ViewPtr> cells{icon, make<engine::Expanded>(std::move(texts))};
        if (!parts.trailing.empty()) {
            // A lone trailing view needs no row of its own, and its text is then measured
            // once, at the width it may take.
            ViewPtr trailing = parts.trailing.front();
            if (parts.trailing.size() > 1) {
                engine::FlexConfig r = engine::rowConfig();
                r.mainAxisSize = engine::MainAxisSize::min;
                r.spacing = 6;
                trailing = engine::row(parts.trailing, r);
            }
            // The cap of 140 keeps a long delay or lock text from squeezing the title; the height
            // is left unbounded.
            cells.push_back(make<engine::ConstrainedBox>(
                engine::BoxConstraints(0, 140, 0, engine::kInfinity), std::move(trailing)));
        }
        engine::FlexConfig r = engine::rowConfig();
        r.spacing = 12;
        return engine::row(std::move(cells), r);
    }
};

// The live delay of one line at one test URL: a spinner while its test runs.
class LineDelay final : public reactive::ConsumerView {
public:
    LineDelay(std::string proxyName, std::optional<std::string> testUrl)
        : proxyName(std::move(proxyName)), testUrl(std::move(testUrl)) {}
    std::string proxyName;
    std::optional<std::string> testUrl;
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        // The test URL is part of the key, so one line can show different delays in groups that
        // test against different URLs.
        const DelayKey key{proxyName, testUrl};
        const std::optional<int64_t> delay = ref.watch(delayProvider(key));
        const std::optional<DelayTestPhase> phase = ref.watch(delayTestPhaseProvider(key));
        if (phase)
            return make<engine::SizedBox>(16.0, 16.0, make<orlith::ActivityIndicator>(16.0));
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        engine::TextStyle style =
            FontFamilyTextStyle::toJetBrainsMono(simpleTextStyleOf(context, S::caption));
        style.color = orlith::toEngineColor(
            DelayColorScheme::delayColor(scheme, delay).value_or(scheme.onSurfaceVariant));
        engine::Text::Options o = textOptions(style, 1);
        o.softWrap = false;
        return make<engine::Text>(simpleDelayText(AppLocalizations::of(context), delay), o);
    }
};

ViewPtr lineDelay(const std::string& name, const std::optional<std::string>& testUrl) {
    return make<LineDelay>(name, testUrl);
}

// Asks for confirmation, then opens the store for the plan. The plan and strings are taken by
// value because they must live in the coroutine frame across the wait. The element is held weakly
// because the row may go away while the dialog is open.
base::Task<void> unlockLine(std::weak_ptr<engine::Element> element, reactive::ViewRef* ref,
                            PlatformLinePlan plan, QString title, QString message) {
    const std::optional<bool> answer =
        co_await commandShell().showMessage(std::move(message), title, title, std::nullopt);
    // The lock has to come after the wait. An empty answer and false both end the task, and ref, a
    // plain pointer, is not touched until the element is known to be mounted.
    const std::shared_ptr<engine::Element> e = element.lock();
    if (answer != true || !e || !e->mounted())
        co_return;
    // The plan id is set first so that it is already in place when the store opens.
    ref->container().notifier(storePlanRequestProvider).setState(plan.planId);
    openSimpleStore(*e, *ref);
}

}  // namespace

QString simpleDelayText(const AppLocalizations& l10n, std::optional<int64_t> delay) {
    if (!delay)
        return QStringLiteral("\u2014");
    // Values below 1 are not times: 0 and negatives are passed on as failure codes, while 1
    // already reads "1 ms".
    if (*delay < 1)
        return delayFailureText(int(*delay), l10n);
    return QString::number(*delay) + QStringLiteral(" ms");
}

// ---- rows ----

ViewPtr SimpleLineRow::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const bool selected = ref.watch(selectedProxyNameProvider(group.name)) == proxy.name;
    // The && also limits the subscription: proxyNameProvider is watched just for group types that
    // pass isComputedSelected.
    const bool preferred =
        isComputedSelected(group.type) && ref.watch(proxyNameProvider(group.name)) == proxy.name;
    const QString name = q(proxy.name);
    // Points into this view's own optional. Null means that the line has no catalog record, and
    // the helpers then rely on the name.
    const PlatformLine* catalogLine = line ? &*line : nullptr;
    // The fixed names are tested before the type. A member that is itself a group gets the layers,
    // and an ordinary line keeps the globe.
    orlith::GlyphPtr glyph = AppGlyphs::globe();
    if (proxy.name == "DIRECT")
        glyph = directGlyph();
    else if (proxy.name == "REJECT" || proxy.name == "REJECT-DROP")
        glyph = rejectGlyph();
    else if (getGroupType(proxy.type))
        glyph = groupGlyph();
    const SimpleLineRoute route = simpleLineRoute(name, catalogLine);

    LineLayoutParts parts;
    parts.icon = make<SimpleIcon>(glyph, selected, countryOf(name, catalogLine));
    parts.selected = selected;
    parts.title = simpleLineLabel(name, catalogLine);
    parts.routeLabel = route.label;
    // This asks whether the route is known, not whether it is a relay: a direct line holds false
    // and still skips the subtitle. For "Tokyo-01-Direct-vless" the last part, "Direct", already
    // shows as the route tag and would otherwise appear twice.
    if (!route.relay)
        parts.subtitle = simpleLineName(name).tag;
    if (extraTag)
        parts.tags.push_back(make<LineTag>(*extraTag));
    if (route.relay)
        parts.tags.push_back(routeTag(context, *route.relay));
    parts.tags.push_back(simpleLineRateTag(catalogLine));
    // The pin is pushed before the delay and so stands ahead of it; with two trailing entries
    // LineLayout builds a row for them.
    if (preferred) {
        orlith::GlyphIcon::Options g;
        g.size = 16;
        g.color = orlith::BuildContextExtension::colorScheme(context).primary;
        parts.trailing.push_back(make<orlith::Tooltip>(AppLocalizations::of(context).preferred(),
                                                       make<orlith::GlyphIcon>(pinGlyph(), g)));
    }
    parts.trailing.push_back(lineDelay(proxy.name, group.testUrl));

    // The handler runs after this build, so it copies the names and the type instead of referring
    // to the view. The container is a plain pointer and has to outlive the card.
    reactive::Container* container = &ref.container();
    return cardOf(
        selected,
        [container, g = group.name, t = group.type, p = proxy.name] {
            selectGroupProxy(*container, g, t, p);
        },
        make<LineLayout>(std::move(parts)));
}

ViewPtr SimpleAutoLineRow::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const bool selected = ref.watch(selectedProxyNameProvider(group.name)) == proxy.name;
    // In this row proxy names a group: the selector finds it in the list and returns its current
    // line, or nothing when no group has that name.
    const std::optional<std::string> now =
        ref.watch(groupsProvider, [name = proxy.name](const std::vector<Group>& groups) {
            for (const Group& g : groups)
                if (g.name == name)
                    return g.now;
            return std::optional<std::string>{};
        });
    const PlatformLine* nowLine = now && linesByName ? linesByName->find(*now) : nullptr;

    LineLayoutParts parts;
    parts.icon = make<SimpleIcon>(autoGlyph(), selected);
    parts.selected = selected;
    parts.title = l10n.simpleAutoSelectRecommended();
    parts.subtitle = now && !now->empty()
                         ? l10n.simpleAutoSelectCurrent(simpleLineLabel(q(*now), nowLine))
                         : l10n.simpleAutoSelectDescription();
    if (now) {
        parts.tags.push_back(simpleLineRateTag(nowLine));
        parts.trailing.push_back(lineDelay(*now, group.testUrl));
    }
    // The tap selects proxy.name, not the line in now, so the choice stays automatic.
    reactive::Container* container = &ref.container();
    return cardOf(
        selected,
        [container, g = group.name, t = group.type, p = proxy.name] {
            selectGroupProxy(*container, g, t, p);
        },
        make<LineLayout>(std::move(parts)), engine::valueKey("simple-auto-select"));
}

ViewPtr SimpleLockedLineRow::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const QString name = q(line.name);
    // The label falls back in steps: the line's tag, the tag of its unlock plan, then the general
    // locked text. Emptiness is tested again after the second step because the plan's tag can be
    // empty too.
    QString lockText = q(line.tag);
    if (lockText.isEmpty() && line.unlock && line.unlock->tag)
        lockText = q(*line.unlock->tag);
    if (lockText.isEmpty())
        lockText = l10n.simpleLineLocked();
    const SimpleLineRoute route = simpleLineRoute(name, &line);

    LineLayoutParts parts;
    parts.icon = make<engine::Opacity>(
        0.5, make<SimpleIcon>(AppGlyphs::globe(), false, countryOf(name, &line)));
    parts.title = simpleLineLabel(name, &line);
    parts.routeLabel = route.label;
    parts.tags.push_back(routeTag(context, line.relay));
    parts.tags.push_back(simpleLineRateTag(&line));
    // The lock tag stands where the other rows show a delay, so this row watches no delay.
    parts.trailing.push_back(make<LineTag>(lockText, LineTagTone::locked));

    std::function<void()> onTap;
    if (line.unlock) {
        const QString label = simpleLineLabel(name, &line);
        const QString plan = q(line.unlock->planName);
        const QString title = renews ? l10n.platformRenewPlan() : l10n.platformUpgradePlan();
        const QString message = renews ? l10n.simpleLineRenewMessage(plan, label)
                                       : l10n.simpleLineUpgradeMessage(plan, label);
        // The handler is held by views below this element, so a strong pointer in it could make
        // the element keep itself alive.
        std::weak_ptr<engine::Element> element =
            static_cast<engine::Element&>(context).shared_from_this();
        // The plan and texts are copied in, as the handler must not depend on this view and can be
        // tapped more than once. detach lets the task run on with nobody awaiting it.
        onTap = [element, r = &ref, unlock = *line.unlock, title, message] {
            unlockLine(element, r, unlock, title, message).detach();
        };
    } else {
        // Without an unlock plan the card still gets a callable handler, one that does nothing.
        onTap = [] {};
    }
    engine::SemanticsConfiguration semantics;
    semantics.isButton = true;
    semantics.hint = l10n.simpleLineLocked();
    return make<engine::Semantics>(
        semantics, cardOf(false, std::move(onTap), make<LineLayout>(std::move(parts))));
}

}  // namespace velquin
