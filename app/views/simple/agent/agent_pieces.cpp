/*
 * Supplies the agent pages with their glyphs, tone colours, copy and share actions, small view
 * builders and input filters. Most builders return a Builder that resolves colours, texts and
 * sizes when it is built, from the context at the piece's own place in the tree. Larger pieces are
 * put together from smaller ones: cells and link boxes sit in agentWell, and cards come from
 * cardOf. Sharing runs as a detached coroutine and falls back to the clipboard when the share
 * sheet can't be used. The input filters are plain functions on the whole text, which
 * agentTextFilter adapts to the text field.
 */
#include "app/views/simple/agent/agent_pieces.h"

#include <exception>

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/views/screen_links.h"
#include "app/views/simple/common.h"
#include "app/views/simple/me_glyphs.h"
#include "engine/rendering/box.h"
#include "engine/scrolling/scrollable.h"
#include "engine/services/clipboard.h"
#include "engine/views/basic.h"
#include "engine/views/fitted_box.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/linear_progress.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"
#include "platform/share_sheet.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace AgentGlyphs {

namespace {

using orlith::GlyphRole;
using orlith::GlyphShapePtr;

// Takes path data in SVG syntax. It is plain ASCII, so the Latin-1 conversion loses nothing.
GlyphShapePtr path(GlyphRole role, const char* d, bool solid = false) {
    return std::make_shared<const orlith::GlyphPath>(role, solid, QString::fromLatin1(d));
}
GlyphShapePtr circle(GlyphRole role, double x, double y, double r, bool solid = false) {
    return std::make_shared<const orlith::GlyphCircle>(role, solid, x, y, r);
}
// The four numbers are the edges left, top, right and bottom, not a position and a size: 4, 4, 10,
// 10 in the qr glyph is a square of 6 units.
GlyphShapePtr box(GlyphRole role, double l, double t, double r, double b, double radius,
                  bool solid = false) {
    return std::make_shared<const orlith::GlyphBox>(role, solid, l, t, r, b, radius);
}
// The mirrors flag is set for the three drawings here that point to one side: the bubble, the
// plane and the return arrow.
orlith::GlyphPtr glyph(std::vector<GlyphShapePtr> shapes, bool mirrors = false) {
    return std::make_shared<const orlith::Glyph>(std::move(shapes), mirrors);
}

}  // namespace

// Built on the first call and then shared, with the thread-safe initialisation C++ gives local
// statics. Returning the same object each time also lets AgentRecordRow's equality, which includes
// the glyph, hold for equal records.
const orlith::GlyphPtr& clock() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 12, 12, 8.5), path(GlyphRole::line, "M12 7.5V12L15 14")});
    return g;
}
const orlith::GlyphPtr& alert() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 12, 12, 8.5), path(GlyphRole::line, "M12 7.6V12.8"),
               circle(GlyphRole::detail, 12, 16.2, 1.1, true)});
    return g;
}
const orlith::GlyphPtr& blocked() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 12, 12, 8.5), path(GlyphRole::line, "M6 6L18 18")});
    return g;
}
// Borrowed from MeGlyphs, like info, link and copy, so that the same symbol looks the same in both
// places.
const orlith::GlyphPtr& padlock() {
    return MeGlyphs::lock();
}
const orlith::GlyphPtr& info() {
    return MeGlyphs::info();
}
const orlith::GlyphPtr& link() {
    return MeGlyphs::link();
}
const orlith::GlyphPtr& bubble() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body,
                    "M5 5.5H19A1.5 1.5 0 0 1 20.5 7V15A1.5 1.5 0 0 1 19 16.5H10L6 20V16.5H5"
                    "A1.5 1.5 0 0 1 3.5 15V7A1.5 1.5 0 0 1 5 5.5Z"),
               path(GlyphRole::detail, "M8 10H16M8 13H13")},
              true);
    return g;
}
const orlith::GlyphPtr& chevron() {
    return AppGlyphs::chevronForward();
}
const orlith::GlyphPtr& copy() {
    return MeGlyphs::copy();
}
const orlith::GlyphPtr& share() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::line, "M12 3.5V14.5M8 7.5L12 3.5L16 7.5"),
               path(GlyphRole::body, "M8.5 10.5H6.5V20H17.5V10.5H15.5")});
    return g;
}
// Three outlined squares for the corner marks and two solid ones for the data.
const orlith::GlyphPtr& qr() {
    static const orlith::GlyphPtr g =
        glyph({box(GlyphRole::body, 4, 4, 10, 10, 1.5), box(GlyphRole::body, 14, 4, 20, 10, 1.5),
               box(GlyphRole::body, 4, 14, 10, 20, 1.5),
               box(GlyphRole::detail, 14, 14, 16.5, 16.5, 0.5, true),
               box(GlyphRole::detail, 17.5, 17.5, 20, 20, 0.5, true)});
    return g;
}
const orlith::GlyphPtr& plane() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body, "M20.5 3.5L3.5 10.5L10 13.5L13.5 20.5Z"),
               path(GlyphRole::line, "M10 13.5L20.5 3.5")},
              true);
    return g;
}
// Marks reversed commissions in the ledger rows.
const orlith::GlyphPtr& returnArrow() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::line, "M9 5L4.5 9.5L9 14"),
               path(GlyphRole::body, "M4.5 9.5H14.5A5 5 0 0 1 14.5 19.5H10")},
              true);
    return g;
}
const orlith::GlyphPtr& sparkles() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body, "M10 4L11.8 9.2L17 11L11.8 12.8L10 18L8.2 12.8L3 11L8.2 9.2Z"),
               path(GlyphRole::detail, "M17.5 3.5V7.5M15.5 5.5H19.5M18 16V20M16 18H20")});
    return g;
}
const orlith::GlyphPtr& cycle() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body, "M19 9A7.5 7.5 0 0 0 5.5 8M5 15A7.5 7.5 0 0 0 18.5 16"),
               path(GlyphRole::line, "M5.5 4V8H9.5M18.5 20V16H14.5")});
    return g;
}
const orlith::GlyphPtr& person() {
    return AppGlyphs::person();
}
const orlith::GlyphPtr& wallet() {
    static const orlith::GlyphPtr g = glyph({box(GlyphRole::body, 3.5, 6, 20.5, 19, 3),
                                             path(GlyphRole::line, "M6 6L15 3.5L16.5 6"),
                                             box(GlyphRole::detail, 15, 11, 20.5, 14.5, 1.5)});
    return g;
}
const orlith::GlyphPtr& people() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 9, 8.5, 3.2),
               path(GlyphRole::body, "M3.5 19A5.5 5.5 0 0 1 14.5 19"),
               circle(GlyphRole::detail, 16.5, 9.5, 2.5),
               path(GlyphRole::detail, "M16 14A4.5 4.5 0 0 1 20.5 18.5")});
    return g;
}
const orlith::GlyphPtr& book() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body, "M5 4.5H17.5V19.5H7A2 2 0 0 1 5 17.5Z"),
               path(GlyphRole::detail, "M8.5 8.5H14M8.5 11.5H14")});
    return g;
}
const orlith::GlyphPtr& check() {
    return orlith::Glyphs::check();
}

}  // namespace AgentGlyphs

namespace {

const orlith::ColorScheme& schemeOf(engine::BuildContext& context) {
    return orlith::BuildContextExtension::colorScheme(context);
}

// The result depends on the surface around the given context, so callers pass the Builder's
// context and not one from further up the page.
orlith::Color raisedOf(engine::BuildContext& context) {
    return orlith::SurfaceLevelExt::colorOf(orlith::SurfaceContext::raisedSurfaceLevel(context),
                                            schemeOf(context));
}

// Postpones the building until there is a context, which lets pieces such as agentBadge be created
// without one. The builder may run many times, so the lambdas given to it capture by value and
// must not move their captures away.
ViewPtr built(std::function<ViewPtr(engine::BuildContext&)> builder) {
    return make<engine::Builder>(std::move(builder));
}

engine::FlexConfig stretched(double spacing) {
    return engine::columnConfig(engine::MainAxisAlignment::start,
                                engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min,
                                spacing);
}

// Gives each child the same share of the width. The vector is taken by value so that its elements
// can be moved into the cells.
ViewPtr equalRow(std::vector<ViewPtr> children, double spacing) {
    std::vector<ViewPtr> cells;
    for (ViewPtr& c : children)
        cells.push_back(make<engine::Expanded>(std::move(c)));
    return engine::row(std::move(cells), engine::rowConfig(engine::MainAxisAlignment::start,
                                                           engine::CrossAxisAlignment::center,
                                                           engine::MainAxisSize::max, spacing));
}

ViewPtr cardOf(ViewPtr child, engine::KeyPtr key = nullptr) {
    orlith::Card::Options o;
    o.passive = true;
    o.padding = engine::EdgeInsets::all(19);
    o.radius = 28;
    return make<orlith::Card>(o, std::move(child), std::move(key));
}

// Copies the text when sharing wasn't possible, provided that the view which asked for it still
// exists. If the user has left the page, the clipboard stays as it was.
void fallbackCopy(engine::WeakRef<engine::Element> view, QString text) {
    engine::Element* e = view.get();
    if (!e || !e->mounted())
        return;
    const AppLocalizations l10n = AppLocalizations::of(*e);
    engine::Clipboard::current().setText(text);
    // Resolved again after the clipboard call instead of relying on the earlier pointer. If the
    // view is gone by now the text is already copied, and only the banner is left out.
    e = view.get();
    if (e && e->mounted())
        commandShell().showBanner(l10n.agentShareCopied(), BannerLevel::success, {});
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references would dangle after the first wait. Holding the sheet pointer also keeps that sheet
// alive until the share ends.
base::Task<void> runShare(std::shared_ptr<platform::ShareSheet> sheet,
                          engine::WeakRef<engine::Element> view, platform::ShareRequest request) {
    bool fallback = false;
    try {
        // Only the result unavailable leads to the fallback. With any other result, the clipboard
        // is left alone.
        fallback = co_await sheet->share(request) == platform::ShareResult::unavailable;
    } catch (const std::exception&) {
        fallback = true;
    }
    if (fallback)
        fallbackCopy(view, request.text);
}

}  // namespace

// Maps a tone to the current scheme, so callers store tones and never fixed colours. The return
// after the switch covers a value outside the enum with the neutral colour.
orlith::Color agentToneColor(engine::BuildContext& context, AgentTone tone) {
    const orlith::ColorScheme& s = schemeOf(context);
    switch (tone) {
        case AgentTone::neutral:
            return s.onSurfaceVariant;
        case AgentTone::accent:
            return s.primary;
        case AgentTone::success:
            return orlith::ColorSchemeExtension::success(s);
        case AgentTone::warning:
            return orlith::ColorSchemeExtension::warning(s);
        case AgentTone::error:
            return s.error;
    }
    return s.onSurfaceVariant;
}

// Gives out the pointer itself by reference, so assigning to it swaps the sheet for later shares.
// A share already running holds its own copy and finishes with the old one.
std::shared_ptr<platform::ShareSheet>& agentShareSheet() {
    static std::shared_ptr<platform::ShareSheet> sheet = platform::systemShareSheet();
    return sheet;
}

void copyAgentText(engine::BuildContext& context, const QString& text) {
    // The texts are looked up before the clipboard is touched, while the context is known to be
    // usable. The mounted check below then guards just the banner.
    const AppLocalizations l10n = AppLocalizations::of(context);
    engine::Clipboard::current().setText(text);
    if (context.mounted())
        commandShell().showBanner(l10n.copySuccess(), BannerLevel::success, {});
}

// Starts the share and returns at once; the outcome is handled in runShare.
void shareAgentText(engine::BuildContext& context, const QString& text) {
    platform::ShareRequest request;
    request.text = text;
    // The render object may be null, of another kind or not laid out yet, and its size may be read
    // only after layout. In those cases the request goes out with its default anchor.
    if (auto* box = dynamic_cast<engine::RenderBox*>(context.findRenderObject());
        box && box->hasSize()) {
        // The anchor is in global coordinates: a box of 120 by 44 whose corner lies at 18, 300
        // gives the rectangle 18, 300, 120, 44.
        const engine::Offset origin = box->localToGlobal(engine::Offset());
        request.anchor = QRectF(origin.x(), origin.y(), box->size().width(), box->size().height());
    }
    // A weak reference is handed over because the view can be removed while the share sheet is
    // open.
    runShare(agentShareSheet(), context.weak(), std::move(request)).detach();
}

ViewPtr agentText(engine::BuildContext& context, const QString& text, SimpleTextStyle role,
                  bool muted, bool strong, std::optional<orlith::Color> color,
                  std::optional<int> maxLines, engine::KeyPtr key) {
    engine::Text::Options o;
    o.style = simpleTextStyleOf(context, role, muted, strong);
    // Applied after the style, so an explicit colour wins over the muted one.
    if (color)
        o.style.color = orlith::toEngineColor(*color);
    o.maxLines = maxLines;
    // The ellipsis comes only with a line limit; text without one keeps the default overflow.
    if (maxLines)
        o.overflow = engine::TextOverflow::ellipsis;
    return make<engine::Text>(text, o, std::move(key));
}

// A coloured dot and a label of the same colour on a raised pill. The colour is worked out once
// for both.
ViewPtr agentBadge(const QString& label, AgentTone tone) {
    return built([label, tone](engine::BuildContext& context) -> ViewPtr {
        const orlith::Color color = agentToneColor(context, tone);
        orlith::Surface::Options o;
        o.color = raisedOf(context);
        o.shape = orlith::AppShape::pill();
        // A radius of 2.5 is half of the 5 by 5 box, which rounds the square into a dot.
        ViewPtr dot = make<engine::SizedBox>(
            5.0, 5.0,
            make<engine::ClipRSuperellipse>(
                engine::Radius::circular(2.5),
                make<engine::ColoredBox>(orlith::toEngineColor(color), nullptr)));
        // Flexible together with the minimum main size lets a short label keep the pill narrow,
        // while a long one is cut to a single line.
        ViewPtr content = engine::row(
            {dot, make<engine::Flexible>(
                      agentText(context, label, SimpleTextStyle::badge, false, false, color, 1))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::min, 5));
        return make<orlith::Surface>(
            o, make<engine::Padding>(engine::EdgeInsets::symmetric(9, 3), std::move(content)));
    });
}

ViewPtr agentCard(std::vector<ViewPtr> children, double spacing, engine::KeyPtr key) {
    return cardOf(engine::column(std::move(children), stretched(spacing)), std::move(key));
}

ViewPtr agentWell(ViewPtr child, engine::EdgeInsets padding) {
    // The child is copied into the result, not moved, because a later rebuild needs it again.
    return built([child, padding](engine::BuildContext& context) -> ViewPtr {
        return make<engine::ClipRSuperellipse>(
            engine::Radius::circular(16),
            make<engine::ColoredBox>(orlith::toEngineColor(raisedOf(context)),
                                     make<engine::Padding>(padding, child)));
    });
}

// The value is handed on without clamping, so keeping it in the indicator's range is up to the
// caller.
ViewPtr agentProgress(double value) {
    return built([value](engine::BuildContext& context) -> ViewPtr {
        return make<engine::ClipRSuperellipse>(
            engine::Radius::circular(4), make<orlith::LinearProgressIndicator>(
                                             value, orlith::toEngineColor(raisedOf(context)), 8.0));
    });
}

ViewPtr agentMiniStat(const QString& label, const QString& value) {
    return built([label, value](engine::BuildContext& context) -> ViewPtr {
        return agentWell(engine::column({agentText(context, label, SimpleTextStyle::caption, true),
                                         agentText(context, value, SimpleTextStyle::plan, false,
                                                   true, std::nullopt, 1)},
                                        engine::columnConfig(engine::MainAxisAlignment::start,
                                                             engine::CrossAxisAlignment::start,
                                                             engine::MainAxisSize::min, 2)),
                         engine::EdgeInsets::symmetric(13, 11));
    });
}

// A neutral cell shows the rate in the main text colour over a muted label. With another tone,
// rate and label share that tone's colour.
ViewPtr agentRateCell(double rate, const QString& label, AgentTone tone) {
    return built([rate, label, tone](engine::BuildContext& context) -> ViewPtr {
        const bool neutral = tone == AgentTone::neutral;
        // Avoids agentToneColor for neutral, which would give the dimmer onSurfaceVariant and
        // weaken the figure.
        const orlith::Color ink =
            neutral ? schemeOf(context).onSurface : agentToneColor(context, tone);
        engine::Text::Options r;
        r.style = simpleTextStyleOf(context, SimpleTextStyle::account, false, true);
        r.style.color = orlith::toEngineColor(ink);
        r.maxLines = 1;
        // The rate must stay in one piece, so it never wraps and is scaled down if the cell is too
        // narrow. The label below is shortened with an ellipsis instead.
        r.softWrap = false;
        engine::Text::Options l;
        l.style = simpleTextStyleOf(context, SimpleTextStyle::badge, neutral);
        if (!neutral)
            l.style.color = orlith::toEngineColor(ink);
        l.maxLines = 1;
        l.overflow = engine::TextOverflow::ellipsis;
        l.align = engine::TextAlign::center;
        return agentWell(
            engine::column({engine::scaleDownToFit(make<engine::Text>(agentRate(rate), r)),
                            make<engine::Text>(label, l)},
                           stretched(0)),
            engine::EdgeInsets::symmetric(4, 9));
    });
}

// Shows the first-order rate, then one cell for each level in the order of the rules. Three levels
// give four equal cells, and with no levels the first-order cell takes the full width. The rules
// are copied into the builder, so the caller's object needn't stay alive.
ViewPtr agentRateTable(const PlatformAgentRules& rules) {
    return built([rules](engine::BuildContext& context) -> ViewPtr {
        const AppLocalizations l10n = AppLocalizations::of(context);
        std::vector<ViewPtr> cells{
            agentRateCell(rules.firstOrderRate, l10n.agentFirstOrder(), AgentTone::accent)};
        for (const PlatformAgentLevelRule& level : rules.levels)
            cells.push_back(agentRateCell(level.rate,
                                          QStringLiteral("L") + QString::number(level.level),
                                          AgentTone::neutral));
        // Wraps the cells itself instead of calling equalRow, which centres them vertically; here
        // they line up at the top.
        return engine::row(
            [&] {
                std::vector<ViewPtr> out;
                for (ViewPtr& c : cells)
                    out.push_back(make<engine::Expanded>(std::move(c)));
                return out;
            }(),
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                              engine::MainAxisSize::max, 6));
    });
}

ViewPtr agentLinkBox(const QString& text, orlith::GlyphPtr glyph) {
    return built([text, glyph](engine::BuildContext& context) -> ViewPtr {
        orlith::GlyphIcon::Options g;
        g.size = 16;
        g.color = schemeOf(context).primary;
        return agentWell(
            engine::row({make<orlith::GlyphIcon>(glyph, g),
                         make<engine::Expanded>(agentText(context, text, SimpleTextStyle::body,
                                                          false, true, std::nullopt, 1))},
                        engine::rowConfig(engine::MainAxisAlignment::start,
                                          engine::CrossAxisAlignment::center,
                                          engine::MainAxisSize::max, 8)),
            engine::EdgeInsets::symmetric(14, 12));
    });
}

// The copy button is always there. The second one runs qrAction if the caller gave one and
// otherwise shares the link as text.
ViewPtr agentLinkActions(const QString& link, std::function<void()> qrAction) {
    return built([link, qrAction](engine::BuildContext& context) -> ViewPtr {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // The Builder's own element, which lies above both buttons. A share started through it
        // therefore anchors to the whole row of buttons and not just to the one tapped.
        engine::Element* self = &context;
        SimpleActionButton::Options copy;
        copy.glyph = AgentGlyphs::copy();
        copy.onPressed = [self, link] { copyAgentText(*self, link); };
        SimpleActionButton::Options second;
        QString label;
        if (qrAction) {
            second.glyph = AgentGlyphs::qr();
            second.onPressed = qrAction;
            label = l10n.qrcode();
        } else {
            second.glyph = AgentGlyphs::share();
            second.onPressed = [self, link] { shareAgentText(*self, link); };
            label = l10n.agentShare();
        }
        return equalRow(
            {make<SimpleActionButton>(l10n.copy(), copy),
             make<SimpleActionButton>(label, second,
                                      engine::valueKey(qrAction ? "agent-qr" : "agent-share"))},
            10);
    });
}

// Without a colour the glyph takes onSurfaceVariant, which is how neutral ledger rows get theirs.
ViewPtr agentGlyphWell(orlith::GlyphPtr glyph, std::optional<orlith::Color> color) {
    return built([glyph, color](engine::BuildContext& context) -> ViewPtr {
        orlith::GlyphIcon::Options g;
        g.size = 18;
        g.color = color.value_or(schemeOf(context).onSurfaceVariant);
        // An 18 unit glyph centred in 39 leaves 10.5 on each side.
        return make<engine::SizedBox>(
            39.0, 39.0,
            make<engine::ClipRSuperellipse>(
                engine::Radius::circular(16),
                make<engine::ColoredBox>(orlith::toEngineColor(raisedOf(context)),
                                         make<engine::Center>(make<orlith::GlyphIcon>(glyph, g)))));
    });
}

ViewPtr agentStatusCard(orlith::GlyphPtr glyph, AgentTone tone, const QString& title,
                        const std::vector<QString>& lines, ViewPtr action) {
    // Capturing by value copies the title and the lines although they arrive as references, which
    // the later run of the builder depends on.
    return built([=](engine::BuildContext& context) -> ViewPtr {
        std::vector<ViewPtr> column{agentText(context, title, SimpleTextStyle::body, false, true)};
        for (const QString& line : lines) {
            engine::Text::Options o;
            o.style = simpleTextStyleOf(context, SimpleTextStyle::caption,
                                        SimpleTextOptions{true, false, 400});
            column.push_back(make<engine::Text>(line, o));
        }
        // A null action adds nothing, not even the padding.
        if (action)
            column.push_back(make<engine::Padding>(engine::EdgeInsets{0, 6, 0, 0}, action));
        return cardOf(engine::row(
            {agentGlyphWell(glyph, agentToneColor(context, tone)),
             make<engine::Expanded>(engine::column(
                 std::move(column), engine::columnConfig(engine::MainAxisAlignment::start,
                                                         engine::CrossAxisAlignment::start,
                                                         engine::MainAxisSize::min, 4)))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                              engine::MainAxisSize::max, 14)));
    });
}

// Makes the scrolling body of a page, with an optional action that stays below it and doesn't
// scroll away.
ViewPtr agentPageBody(std::vector<ViewPtr> children, ViewPtr bottomAction) {
    return built([children, bottomAction](engine::BuildContext& context) -> ViewPtr {
        // The content starts below the app bar by padding inside the scroll view, so it can move
        // up behind the bar while scrolling.
        const double top = orlith::BuildContextExtension::appBarInset(context) + 6;
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        // Limits the width to 560 and keeps the content at the top centre when the window is
        // wider.
        const auto capped = [](ViewPtr child) {
            return make<engine::Align>(
                engine::Alignment::topCenter(),
                make<engine::ConstrainedBox>(engine::BoxConstraints(0, 560, 0, engine::kInfinity),
                                             std::move(child)));
        };
        ViewPtr scroll = make<engine::CustomScrollView>(std::vector<ViewPtr>{
            make<engine::SliverPadding>(engine::EdgeInsets{18, top, 18, 16},
                                        make<engine::SliverToBoxAdapter>(
                                            capped(engine::column(children, stretched(14)))))});
        if (!bottomAction)
            return scroll;
        // The infinite width makes the action fill what the constraints allow: in a window 400
        // wide that is 400 - 36 = 364, and in one 1000 wide it is the cap of 560.
        ViewPtr foot = make<engine::Padding>(
            engine::EdgeInsets{18, 4, 18, bottom + 12},
            make<engine::Center>(make<engine::ConstrainedBox>(
                engine::BoxConstraints(0, 560, 0, engine::kInfinity),
                make<engine::SizedBox>(engine::kInfinity, std::nullopt, bottomAction))));
        // Expanding the scroll view hands it the height left over by the foot, which is what holds
        // the action at the bottom edge.
        return engine::column(
            {make<engine::Expanded>(std::move(scroll)), std::move(foot)},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::stretch, engine::MainAxisSize::max));
    });
}

ViewPtr agentHeaderAction(const QString& label, std::function<void()> onTap) {
    return built([label, onTap](engine::BuildContext& context) -> ViewPtr {
        const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
        // Limits the action to two fifths of the window so the page title keeps its room: 156 in a
        // window 390 wide. Without media data the limit is 240.
        const double width = media ? media->size.width() * 0.4 : 240;
        orlith::LabelButtonOptions o;
        o.onTap = onTap;
        engine::Text::Options t;
        t.maxLines = 1;
        t.softWrap = false;
        t.overflow = engine::TextOverflow::ellipsis;
        return make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, width, 0, engine::kInfinity),
            make<orlith::TextButton>(o, make<engine::Text>(label, t)),
            engine::valueKey("agent-header-action"));
    });
}

ViewPtr agentSupportButton(bool prominent) {
    return built([prominent](engine::BuildContext& context) -> ViewPtr {
        const AppLocalizations l10n = AppLocalizations::of(context);
        engine::Element* self = &context;
        SimpleActionButton::Options o;
        o.glyph = AgentGlyphs::plane();
        o.prominent = prominent;
        // The open function is copied when the button is built, so a tap needs no lookup. The task
        // it returns is detached, as the button has no use for its result.
        o.onPressed = [self, open = ScreenLinks::of(context).support.open] {
            open(*self).detach();
        };
        return make<SimpleActionButton>(l10n.agentContactSupport(), o,
                                        engine::valueKey("agent-contact-support"));
    });
}

}  // namespace velquin

namespace velquin {

namespace {

// Adapts a function on plain text to the text field's formatter. It looks at the new value alone
// and ignores the previous one, so the function must accept or trim a text without knowing what
// was typed.
class FunctionFilter final : public engine::TextInputFormatter {
public:
    explicit FunctionFilter(std::function<QString(const QString&)> f) : f_(std::move(f)) {}
    engine::TextEditingValue format(const engine::TextEditingValue&,
                                    const engine::TextEditingValue& next) const override {
        const QString text = f_(next.text);
        // Returning the value untouched keeps the caret and the composing range, so input methods
        // can go on composing as long as the filter has nothing to remove.
        if (text == next.text)
            return next;
        engine::TextEditingValue out = next;
        out.text = text;
        // The composing range refers to positions in the unfiltered text, so it is dropped once
        // the text has changed.
        out.composing = {};
        const int n = int(text.size());
        // Keeps the selection inside the shorter text. Typing 5 at the end of "12.34" gives
        // "12.345" with the caret at 6; the amount filter cuts it back to 5 characters, and the
        // caret goes to 5.
        out.selection = {std::min(next.selection.base, n), std::min(next.selection.extent, n)};
        return out.clamped();
    }

private:
    std::function<QString(const QString&)> f_;
};

}  // namespace

// The filter sees the whole text after each edit, pasted text included, and not just the added
// characters.
engine::TextInputFormatterPtr agentTextFilter(std::function<QString(const QString&)> filter) {
    return std::make_shared<const FunctionFilter>(std::move(filter));
}

// Keeps the longest start of the text that reads as an amount: up to nine digits, then optionally
// a point and up to two decimals. "12.345" becomes "12.34", "12a3" becomes "12", and "abc" becomes
// empty.
QString agentAmountFilter(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    const auto digit = [&](int k) {
        // The bounds check comes first, so asking for a position past the end is simply false and
        // ends the loops below. Only ASCII digits pass.
        return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };
    while (i < 9 && digit(i))
        ++i;
    // A point with nothing after it is kept, so "12." survives while the user is still typing;
    // ".5" passes too. A tenth digit stops the scan before any point: "1234567890.5" gives
    // "123456789".
    if (i < n && text[i] == QLatin1Char('.')) {
        int j = i + 1;
        // The number of decimals taken so far is j - i - 1, which starts at 0.
        while (j - i - 1 < 2 && digit(j))
            ++j;
        return text.left(j);
    }
    return text.left(i);
}

// Removes whitespace anywhere in the text, such as the breaks a pasted address may bring along.
QString agentAddressFilter(const QString& text) {
    QString out;
    for (QChar ch : text)
        if (!ch.isSpace())
            out.append(ch);
    // Cut after the whitespace is gone, so spaces don't use up the 34 characters: 34 characters
    // with a space among them come through complete.
    return out.left(34);
}

}  // namespace velquin
