/*
 * Shows upload and download side by side, each as a current speed with the running total beneath
 * it. build reads the newest sample and the totals from the providers only while the connected
 * flag is true, then passes them through speedFiguresOf, which decides what may be shown. tile
 * renders one direction from two plain numbers, with its arrow taken from the glyph functions. The
 * card keeps no state, so its figures follow from the flag and the two providers.
 */
#include "app/views/simple/speed_card.h"

#include "app/common/util/num.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/app.h"
#include "app/view_pieces/kept_layout.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"

namespace velquin {

// Connected with no sample yet and totals of 500 up and 900 down, this gives zero speeds beside
// 500 and 900. With the same input but not connected, all four figures are zero.
SpeedFigures speedFiguresOf(bool connected, const std::optional<Traffic>& newest,
                            const Traffic& total) {
    // This test comes first so that figures left over from an earlier connection can't show
    // through.
    if (!connected) {
        return {};
    }
    return {newest.value_or(Traffic{}), total};
}

namespace {

using engine::make;
using engine::ViewPtr;
using S = SimpleTextStyle;

// Makes a glyph of a single unfilled path. fromLatin1 copies the characters into a QString, so the
// glyph doesn't depend on the lifetime of d.
orlith::GlyphPtr path(const char* d, orlith::GlyphRole role = orlith::GlyphRole::line) {
    return std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
        std::make_shared<const orlith::GlyphPath>(role, false, QString::fromLatin1(d))});
}

// The arc has radius 8.5 and spans 15 across its ends, so its centre lies sqrt(8.5² - 7.5²) = 4
// above them, at (12, 13.5), and its top at y = 5. The needle and the dot share the point (12,
// 14); move them together.
const orlith::GlyphPtr& gauge() {
    // Built on the first call and then shared by every icon that uses it; the returned reference
    // stays valid because the static outlives the call.
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::line, false,
                QStringLiteral("M4.5 17.5 A8.5 8.5 0 1 1 19.5 17.5")),
            std::make_shared<const orlith::GlyphPath>(orlith::GlyphRole::line, false,
                                                      QStringLiteral("M12 14 L15.5 9.5")),
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::detail, true, 12, 14,
                                                        1.6),
        });
    return g;
}

const orlith::GlyphPtr& arrowUp() {
    static const orlith::GlyphPtr g = path("M12 19 V5 M6.5 10.5 L12 5 L17.5 10.5");
    return g;
}

// The same arrow as arrowUp mirrored about y = 12: each y becomes 24 - y, so the tip moves from 5
// to 19.
const orlith::GlyphPtr& arrowDown() {
    static const orlith::GlyphPtr g = path("M12 5 V19 M6.5 13.5 L12 19 L17.5 13.5");
    return g;
}

// Keeps a text to one line and ends it with an ellipsis when its width runs out, so a long
// translation or number can't make the card taller.
ViewPtr line(QString s, engine::TextStyle style) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    return make<engine::Text>(std::move(s), o);
}

// Takes the two numbers of one direction; upload picks only the arrow and the label, so the caller
// must pass the matching figures.
ViewPtr tile(engine::BuildContext& context, bool upload, double speed, double total,
             const AppLocalizations& l10n) {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const engine::TextStyle caption = simpleTextStyleOf(context, S::caption, true, false);
    orlith::GlyphIcon::Options icon;
    icon.size = 14;
    icon.color = scheme.onSurfaceVariant;
    engine::FlexConfig head = engine::rowConfig();
    head.spacing = 4;
    ViewPtr label = engine::row(
        {make<orlith::GlyphIcon>(upload ? arrowUp() : arrowDown(), icon),
         make<engine::Flexible>(line(upload ? l10n.upload() : l10n.download(), caption))},
        head);
    // Speed and total are formatted separately, so each line carries its own unit.
    const TrafficAmount s = traffic(speed);
    const TrafficAmount t = traffic(total);
    engine::TextStyle number = simpleTextStyleOf(context, S::speed, false, true);
    // Only the number is flexible. In a narrow tile it is shortened first, while the unit keeps
    // its width and stays readable.
    ViewPtr speedRow =
        engine::row({make<engine::Flexible>(line(s.value, number)),
                     line(QLatin1Char(' ') + s.unit + QStringLiteral("/s"), caption)},
                    [] {
                        engine::FlexConfig r = engine::rowConfig();
                        // Aligning on the baseline makes the large number and the small unit stand
                        // on one line of writing; textBaseline names the baseline to use.
                        r.crossAxisAlignment = engine::CrossAxisAlignment::baseline;
                        r.textBaseline = engine::TextBaseline::alphabetic;
                        return r;
                    }());
    engine::FlexConfig column = engine::columnConfig();
    column.crossAxisAlignment = engine::CrossAxisAlignment::start;
    column.mainAxisSize = engine::MainAxisSize::min;
    column.spacing = 6;
    orlith::Surface::Options o;
    o.raised = true;
    o.shape = orlith::AppShape::all(16);
    return make<orlith::Surface>(
        o,
        make<engine::Padding>(
            engine::EdgeInsets::all(12),
            engine::column({label, speedRow,
                            line(l10n.trafficTotal(t.value + QLatin1Char(' ') + t.unit), caption)},
                           column)));
}

}  // namespace

ViewPtr SimpleNetworkSpeedCard::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    std::optional<Traffic> newest;
    Traffic total;
    if (connected) {
        // Only the newest sample is shown: a sample with the figures already shown (every
        // second while nothing flows) builds nothing.
        newest = ref.watch(trafficsProvider, [](const auto& samples) {
            // The empty case must be caught first, since size() - 1 is no valid index then.
            return samples.empty() ? Traffic{} : samples[samples.size() - 1];
        });
        total = ref.watch(totalTrafficProvider);
    }
    // While connected, newest always holds a value here, zeros if there are no samples; it is
    // empty only when the watches above were skipped.
    const SpeedFigures f = speedFiguresOf(connected, newest, total);
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);

    orlith::GlyphIcon::Options icon;
    icon.size = 20;
    icon.color = scheme.primary;
    engine::FlexConfig head = engine::rowConfig();
    head.spacing = 8;
    ViewPtr heading = engine::row(
        {make<orlith::GlyphIcon>(gauge(), icon),
         make<engine::Expanded>(
             line(l10n.networkSpeed(), simpleTextStyleOf(context, S::body, false, true))),
         line(l10n.simpleThisSession(), simpleTextStyleOf(context, S::caption, true, false))},
        head);
    engine::FlexConfig tiles = engine::rowConfig();
    tiles.spacing = 10;
    // Both tiles get an equal share of the width. With 290 available, the gap of 10 leaves 140
    // each, and the tile's padding of 12 a side leaves 116 for its content.
    ViewPtr row = engine::row(
        {make<engine::Expanded>(tile(context, true, f.speed.up, f.total.up, l10n)),
         make<engine::Expanded>(tile(context, false, f.speed.down, f.total.down, l10n))},
        tiles);
    engine::FlexConfig column = engine::columnConfig();
    column.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
    column.mainAxisSize = engine::MainAxisSize::min;
    column.spacing = 12;
    orlith::Card::Options o;
    o.passive = true;
    o.radius = 24;
    o.padding = engine::EdgeInsets::all(14);
    // A new sample turns the figures over inside the card; the page around it stays laid out.
    return make<KeptLayout>(make<orlith::Card>(o, engine::column({heading, row}, column)),
                            engine::valueKey("connection-speed-card"));
}

}  // namespace velquin
