// Status views (empty, error and no results) as they finish, on short and tall screens.

#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/null_status.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// Supplies a status view with a fixed glyph and error flag, both set at construction and never
// changed, so one instance gives the same answers throughout.
class SampleIllustration final : public Illustration {
public:
    SampleIllustration(GlyphPtr glyph, bool error) : glyph_(std::move(glyph)), error_(error) {}
    GlyphPtr glyph() const override { return glyph_; }
    bool isError() const override { return error_; }

private:
    GlyphPtr glyph_;
    bool error_;
};

// The glyph is created on the first call and shared by later ones. Its triangle reaches 9 to
// either side of x = 12, and the link and circle lie on that same line, which keeps the mark
// centred.
GlyphPtr warning() {
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphPolyline>(
            GlyphRole::body, false,
            std::vector<GlyphVertex>{{12, 3.5, 2}, {21, 19.5, 2}, {3, 19.5, 2}}, true),
        std::make_shared<GlyphLink>(GlyphRole::detail, false, engine::Offset(12, 5.8),
                                    engine::Offset(12, 18.2)),
        std::make_shared<GlyphCircle>(GlyphRole::detail, true, 12, 16.6, 1.1)});
    return g;
}

// Three statuses side by side on a screen `height` high.
ViewPtr statuses(engine::BuildContext& c, double height) {
    const UiLocalizations& texts = UiLocalizations::of(c);
    // Falls back to default media data when no MediaQuery is found above. Only the height is then
    // replaced; the width and the other values carry over.
    MediaQueryData media = MediaQuery::maybeOf(c) ? *MediaQuery::maybeOf(c) : MediaQueryData{};
    media.size = {media.size.width(), height};
    LabelButtonOptions retry;
    retry.onTap = [] {};
    // Both flags are set to reach the no results case, where the list is empty while a search is
    // active.
    NullStatusSwitcher::Options search;
    search.isEmpty = true;
    search.isSearching = true;
    std::vector<ViewPtr> columns{
        make<NullStatus>("Nothing here yet",
                         std::make_shared<SampleIllustration>(Glyphs::check(), false),
                         QString("Items you add show up in this list.")),
        make<NullStatus>("Something went wrong",
                         std::make_shared<SampleIllustration>(warning(), true),
                         QString("The list could not be loaded."),
                         make<FilledButton>(retry, engine::text(texts.close()))),
        make<NullStatusSwitcher>(search, make<engine::SizedBox>(0.0, 0.0)),
    };
    // Each status gets a cell 300 wide and exactly as high as the simulated screen, so the three
    // take 900 of the sheet's 948.
    std::vector<ViewPtr> cells;
    for (const ViewPtr& column : columns) {
        cells.push_back(make<engine::SizedBox>(300.0, height, column));
    }
    // Wrapping the row makes the statuses read the simulated height instead of the real one. It
    // has to agree with the cell height above, or they would lay out for a screen of another size.
    return make<MediaQuery>(media, engine::row(cells));
}

}  // namespace

GallerySheet statusSheet() {
    auto build = [] {
        SheetBuilder b("Status");
        // The two blocks differ only in height. Together they use 1300 of the sheet's 1440, so a
        // taller screen here needs a taller sheet.
        b.block("On a screen 500 high", [](engine::BuildContext& c) { return statuses(c, 500); });
        b.block("On a screen 800 high", [](engine::BuildContext& c) { return statuses(c, 800); });
        return b.finish();
    };
    return {"status", engine::Size(948, 1440), build};
}

}  // namespace orlith::gallery
