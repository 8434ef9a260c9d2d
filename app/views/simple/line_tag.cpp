/*
 * Draws a small pill holding one line of text, with a lock in front when its tone is locked.
 * LineTag::build lays out the content and PillPainter fills the shape behind it. The two functions
 * at the end make plain tags for a line's rate and its route.
 */
#include "app/views/simple/line_tag.h"

#include "app/l10n/app_localizations.h"
#include "app/views/simple/line_order.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

// Built on the first call and shared by each locked tag afterwards.
const orlith::GlyphPtr& lockGlyph() {
    static const orlith::GlyphPtr glyph =
        std::make_shared<orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<orlith::GlyphBox>(orlith::GlyphRole::body, false, 5.5, 10.5, 18.5,
                                               20.5, 3),
            std::make_shared<orlith::GlyphPath>(
                orlith::GlyphRole::line, false,
                QStringLiteral("M8.5 10.5V8a3.5 3.5 0 0 1 7 0v2.5")),
        });
    return glyph;
}

// Paints a pill in one colour behind its child.
class PillPainter final : public engine::CustomPainter {
public:
    explicit PillPainter(engine::Color color) : color_(color) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        engine::Paint p;
        p.color = color_;
        // Half the height makes both ends semicircles whatever the width: a pill 18 high gets a
        // radius of 9.
        const double r = size.height() / 2;
        canvas.drawRRect(
            engine::RRect::fromRectAndRadius(engine::Rect(0, 0, size.width(), size.height()),
                                             engine::Radius::circular(r)),
            p);
    }
    // A painter of another type counts as changed, since the cast then gives null; otherwise only
    // the colour decides.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const PillPainter*>(&old);
        return o == nullptr || o->color_ != color_;
    }

private:
    engine::Color color_;
};

}  // namespace

ViewPtr LineTag::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    // One tint serves both the lock and the text, so they cannot differ.
    const orlith::Color tint =
        tone == LineTagTone::locked ? scheme.primary : scheme.onSurfaceVariant;
    engine::TextStyle style = simpleTextStyleOf(context, SimpleTextStyle::badge);
    style.color = orlith::toEngineColor(tint);
    std::vector<ViewPtr> content;
    if (tone == LineTagTone::locked)
        content.push_back(make<orlith::GlyphIcon>(
            lockGlyph(), orlith::GlyphIcon::Options{std::nullopt, 11.0, tint}));
    engine::Text::Options text;
    text.style = style;
    text.maxLines = 1;
    text.overflow = engine::TextOverflow::ellipsis;
    text.softWrap = false;
    // Flexible lets the text shrink to the space the row has left; without it a long text would
    // overflow the row instead of ending in an ellipsis.
    content.push_back(make<engine::Flexible>(make<engine::Text>(this->text, text)));
    engine::FlexConfig row;
    // The row takes only the width of its content, so the pill hugs a short text.
    row.mainAxisSize = engine::MainAxisSize::min;
    row.spacing = 3;
    // The fill follows the surface level found at this context, so it has to be looked up in each
    // build.
    const orlith::Color fill = orlith::SurfaceLevelExt::colorOf(
        orlith::SurfaceContext::raisedSurfaceLevel(context), scheme);
    return make<engine::CustomPaint>(
        std::make_shared<PillPainter>(orlith::toEngineColor(fill)),
        make<engine::Padding>(engine::EdgeInsets::symmetric(7, 1), engine::row(content, row)));
}

// Gives a null view when there is no rate to show, so a caller must test the result before placing
// it among children.
ViewPtr simpleLineRateTag(const PlatformLine* line) {
    const std::optional<QString> rate = simpleLineRate(line);
    if (!rate)
        return nullptr;
    return make<LineTag>(*rate);
}

// Takes a plain bool, while simpleLineRoute may leave its relay flag empty; the caller has to
// settle that case first.
ViewPtr routeTag(engine::BuildContext& context, bool relay) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    return make<LineTag>(relay ? l10n.simpleLineRelay() : l10n.simpleLineDirect());
}

}  // namespace velquin
