/*
 * Draws the card that reports an app update while it downloads and once it is ready. The view
 * watches the download state: an empty state gives a box of no size, and any other goes to one
 * card builder together with the command object. That builder picks icon, texts, progress bar and
 * buttons by the kind of state. Taps only call commands; the card keeps no state of its own and
 * changes when the provider does. The two text helpers outside the anonymous namespaces work
 * without a view.
 */
#include "app/views/simple/update_status.h"

#include "app/common/util/num.h"
#include "app/l10n/app_localizations.h"
#include "app/views/simple/common.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/linear_progress.h"

namespace velquin {

// Cuts the tag at its first plus: v1.2.3+45 becomes v1.2.3, and a tag without a plus comes back
// whole.
QString updateVersionText(const QString& tagName) {
    const qsizetype plus = tagName.indexOf(QLatin1Char('+'));
    return plus < 0 ? tagName : tagName.left(plus);
}

namespace {

// Joins number and unit without a space, as in 3MB.
QString shown(int64_t bytes) {
    const TrafficAmount a = traffic(double(bytes));
    return a.value + a.unit;
}

}  // namespace

// Expects `version` already shortened. With 20 MB of 80 MB it gives "v1.2.3 · 20MB / 80MB".
QString updateProgressText(const QString& version, const UpdateDownloading& state) {
    QString s = version + QStringLiteral(" · ") + shown(state.received);
    // An unknown size arrives as 0, and the total is then left out.
    if (state.expected > 0) {
        s += QStringLiteral(" / ") + shown(state.expected);
    }
    return s;
}

namespace {

using engine::make;
using engine::ViewPtr;
using S = SimpleTextStyle;

// The glyph is built on first use and then shared by all cards, so a rebuild on each progress step
// allocates no new shapes. The two glyphs below work the same way.
const orlith::GlyphPtr& checkCircle() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::body, false, 12, 12, 9),
            std::make_shared<const orlith::GlyphPath>(orlith::GlyphRole::detail, false,
                                                      QStringLiteral("M8 12.3 L10.8 15 L16 9.5")),
        });
    return g;
}

// The outline is left open at the bottom, from x = 7 to x = 17 at y = 18, so the arrow at x = 12
// can pass through down to y = 20.
const orlith::GlyphPtr& cloudDown() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::body, false,
                QStringLiteral("M7 18 H6.5 C4 18 2.5 16.2 2.5 14 C2.5 11.9 4.1 10.2 6.2 10 "
                               "C6.9 7.1 9.2 5 12 5 C15.3 5 17.9 7.5 18 10.8 "
                               "C20 11.1 21.5 12.7 21.5 14.6 C21.5 16.5 20 18 18 18 H17")),
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::line, false, QStringLiteral("M12 11 V20 M9 17 L12 20 L15 17")),
        });
    return g;
}

const orlith::GlyphPtr& cross() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(orlith::GlyphRole::line, false,
                                                      QStringLiteral("M6.5 6.5 L17.5 17.5 "
                                                                     "M17.5 6.5 L6.5 17.5")),
        });
    return g;
}

// Keeps a text to one line with an ellipsis, so a long translation or version cannot make the card
// taller.
ViewPtr line(QString s, engine::TextStyle style) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    return make<engine::Text>(std::move(s), o);
}

// `state` must hold UpdateReady or UpdateDownloading: one of the two pointers below is
// dereferenced without a check. build() returns early for the empty state. `action` is captured by
// the tap callbacks and so has to outlive the card.
ViewPtr updateCard(engine::BuildContext& context, const UpdateDownloadState& state,
                   CommonAction* action) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const auto* ready = std::get_if<UpdateReady>(&state);
    const auto* running = std::get_if<UpdateDownloading>(&state);
    const QString version = updateVersionText(ready ? ready->tagName : running->tagName);

    orlith::GlyphIcon::Options icon;
    icon.size = 24;
    icon.color = ready ? orlith::ColorSchemeExtension::success(scheme) : scheme.primary;
    std::vector<ViewPtr> column{line(ready ? l10n.updateReady() : l10n.downloadingUpdate(),
                                     simpleTextStyleOf(context, S::body, false, true))};
    if (running) {
        // Stays empty while the size is unknown, which also avoids dividing by zero; the bar then
        // runs without a value.
        std::optional<double> share;
        if (running->expected >= 1) {
            share = double(running->received) / double(running->expected);
        }
        column.push_back(make<orlith::LinearProgressIndicator>(
            share, std::nullopt, 4, engine::valueKey("update-status-progress")));
        column.push_back(line(updateProgressText(version, *running),
                              simpleTextStyleOf(context, S::caption, true, false)));
    } else {
        column.push_back(line(version, simpleTextStyleOf(context, S::caption, true, false)));
    }
    engine::FlexConfig col = engine::columnConfig();
    col.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
    // Takes only the height of its lines, so the card does not fill the room it is offered.
    col.mainAxisSize = engine::MainAxisSize::min;
    col.spacing = 6;

    // Expanded gives the texts the width left over by the icon and the buttons. Without that bound
    // the ellipsis would have nothing to cut against.
    std::vector<ViewPtr> row{make<orlith::GlyphIcon>(ready ? checkCircle() : cloudDown(), icon),
                             make<engine::Expanded>(engine::column(std::move(column), col))};
    if (ready) {
        SimpleActionButton::Options b;
        b.prominent = true;
        // The tap callback cannot wait for the task, so it is detached and runs on by itself.
        b.onPressed = [action] { action->installUpdate().detach(); };
        row.push_back(make<SimpleActionButton>(l10n.installUpdate(), std::move(b),
                                               engine::valueKey("update-status-install")));
    }
    orlith::GlyphIcon::Options crossIcon;
    crossIcon.size = 20;
    orlith::IconButton::Options close;
    close.icon = make<orlith::GlyphIcon>(cross(), crossIcon);
    close.tooltip = l10n.cancel();
    // The same button ends either state: it discards the finished installer or stops the running
    // download. Its key does not change, so it is found alike in both.
    if (ready) {
        close.onPressed = [action] { action->discardUpdate().detach(); };
    } else {
        close.onPressed = [action] { action->cancelUpdateDownload(); };
    }
    row.push_back(make<orlith::IconButton>(close, engine::valueKey("update-status-close")));

    engine::FlexConfig r = engine::rowConfig();
    r.spacing = 12;
    orlith::Card::Options o;
    o.radius = 28;
    o.padding = engine::EdgeInsets{16, 12, 8, 12};
    // When ready, the whole card installs, just like its button. During a download there is
    // nothing to open, so the card is passive and only the close button reacts.
    if (ready) {
        o.onTap = [action] { action->installUpdate().detach(); };
    } else {
        o.passive = true;
    }
    return make<orlith::Card>(o, engine::row(std::move(row), r),
                              engine::valueKey("update-status-card"));
}

}  // namespace

ViewPtr SimpleUpdateStatus::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    // Watching rebuilds the view on every change of the state, including each progress step.
    const UpdateDownloadState& state = ref.watch(updateDownloadStateProvider);
    // The bottom spacing is left out too, so the layout around an absent card shows no gap.
    if (std::holds_alternative<std::monostate>(state)) {
        return make<engine::SizedBox>(0.0, 0.0);
    }
    CommonAction* action = &ref.notifier(commonActionProvider);
    // The boundary keeps the repaints of the moving bar from spreading to the views around the
    // card.
    return make<engine::Padding>(engine::EdgeInsets{0, 0, 0, bottomSpacing},
                                 make<engine::RepaintBoundary>(updateCard(context, state, action)));
}

}  // namespace velquin
