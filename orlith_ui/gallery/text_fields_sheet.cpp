// Text fields in their states and frames, the filled look, and the search field.

#include "engine/views/basic.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/search_field.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/text_selection_menu.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// The caret stands after the last character: "Hello" gives a collapsed selection at 5, an empty
// text one at 0. Each call makes a new controller, so no two fields share text.
engine::TextEditingControllerPtr controllerWith(const QString& text) {
    return std::make_shared<engine::TextEditingController>(
        engine::TextEditingValue{text, engine::TextSelection::collapsed(int(text.size())), {}});
}

// The order here is repeated in fieldColumns() and fieldRow(), which are matched only by position.
enum class Look { empty, typed, focused, error, disabled, affixes };

// Builds one field for a look by changing only the options that look needs. Nothing here gives
// focus: for Look::focused this leaves the text empty, and the focus comes from the state on its
// column.
ViewPtr field(Look look, bool dense, bool obscured = false) {
    TextField::Options o;
    o.controller =
        controllerWith(look == Look::empty || look == Look::focused ? QString() : "Hello");
    InputDecoration d;
    d.hintText = "E-mail";
    d.isDense = dense;
    if (look == Look::error) {
        d.errorText = "Enter a valid address";
    }
    if (look == Look::disabled) {
        d.enabled = false;
    }
    if (look == Look::affixes) {
        d.prefixText = "€ ";
        d.suffixText = " /mo";
        // An empty box of 20 by 20 takes the icon's place, so the affixes are laid out around a
        // fixed size without depending on a glyph.
        d.suffixIcon = make<engine::SizedBox>(20.0, 20.0);
    }
    o.decoration = d;
    o.obscureText = obscured;
    return make<engine::Padding>(engine::EdgeInsets::symmetric(6, 0),
                                 make<TextField>(std::move(o)));
}

// The static vector is built on the first call and lives until the program ends, so the returned
// reference stays valid for both sections that use it.
const std::vector<SheetBuilder::Column>& fieldColumns() {
    static const std::vector<SheetBuilder::Column> columns{
        {"empty, hint"}, {"typed"},    {"focused", CellState::focused},
        {"error"},       {"disabled"}, {"affixes"}};
    return columns;
}

// Makes new fields on each call, in the order of fieldColumns(); a look added to one must be added
// to the other at the same place.
std::vector<ViewPtr> fieldRow(bool dense) {
    std::vector<ViewPtr> cells;
    for (Look l :
         {Look::empty, Look::typed, Look::focused, Look::error, Look::disabled, Look::affixes}) {
        cells.push_back(field(l, dense));
    }
    return cells;
}

// A field with its first word selected; with `menu`, the selection menu a secondary click
// opens stands below it as the popup shows it.
ViewPtr selectionCell(engine::BuildContext& context, bool menu) {
    TextField::Options o;
    // The range 0 to 5 covers "Hello"; the end is exclusive, so the space at index 5 stays
    // unselected.
    o.controller = std::make_shared<engine::TextEditingController>(
        engine::TextEditingValue{"Hello world", {0, 5}, {}});
    InputDecoration d;
    d.hintText = "E-mail";
    o.decoration = d;
    std::vector<ViewPtr> column{make<TextField>(std::move(o))};
    if (menu) {
        using Kind = TextSelectionMenuItem::Kind;
        // The entries come from TextSelectionMenu itself, with actions that do nothing, so the
        // cell follows any change to how that menu is put together.
        const auto entries = TextSelectionMenu::menuItems({{Kind::cut, {}, [] {}},
                                                           {Kind::copy, {}, [] {}},
                                                           {Kind::paste, {}, [] {}},
                                                           {Kind::selectAll, {}, [] {}}},
                                                          UiLocalizations::of(context));
        // The theme decides the surface the menu is placed on: block when dark, card when light.
        const ColorScheme& scheme = Theme::of(context)->scheme();
        column.push_back(make<engine::SizedBox>(std::nullopt, 6.0));
        // The column stretches its children to the full cell width; the Align takes that stretch,
        // so the menu can keep its own width at the left.
        column.push_back(make<engine::Align>(
            engine::Alignment::topLeft(),
            make<SurfaceScope>(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card,
                               make<PopupMenu>(entries))));
    }
    return make<engine::Padding>(
        engine::EdgeInsets::symmetric(6, 0),
        engine::column(std::move(column),
                       engine::columnConfig(engine::MainAxisAlignment::start,
                                            engine::CrossAxisAlignment::stretch)));
}

}  // namespace

GallerySheet textFieldsSheet() {
    // Captures nothing, so the returned sheet can run it after this function has ended.
    auto build = [] {
        SheetBuilder b("Text fields");
        b.section(
            "Outlined", fieldColumns(),
            [](engine::BuildContext&) {
                return std::vector<SheetBuilder::Row>{{"standard", fieldRow(false)},
                                                      {"dense", fieldRow(true)}};
            },
            2, 200, 90);
        b.section(
            "Filled input theme", fieldColumns(),
            [](engine::BuildContext&) {
                std::vector<ViewPtr> cells;
                // The temporary vector lives until the loop ends, so binding its elements by
                // reference holds. Calling fieldRow() again gives this section fields of its own
                // instead of sharing those of the outlined one.
                for (ViewPtr& f : fieldRow(false)) {
                    cells.push_back(make<FilledInputTheme>(EdgeInsetsGeometry::all(14), f));
                }
                return std::vector<SheetBuilder::Row>{{"filled", cells}};
            },
            1, 200, 90);
        b.section(
            "Search field", {{"empty"}, {"typed"}, {"ringed after Tab", CellState::focused}},
            [](engine::BuildContext&) {
                auto search = [](const QString& text) {
                    SearchField::Options o;
                    o.controller = controllerWith(text);
                    o.onChanged = [](const QString&) {};
                    return make<engine::Padding>(engine::EdgeInsets::symmetric(6, 0),
                                                 make<SearchField>(std::move(o)));
                };
                // The first and third cells are built alike; only the focused state on the third
                // column tells them apart.
                return std::vector<SheetBuilder::Row>{
                    {"search", {search({}), search("wireguard"), search({})}}};
            },
            1, 260, 70);
        b.section(
            "Selection",
            {{"selection", CellState::focused}, {"open selection menu", CellState::focused}},
            [](engine::BuildContext& c) {
                // The context is passed on because the open menu reads the theme and the
                // localizations from it.
                return std::vector<SheetBuilder::Row>{
                    {"field", {selectionCell(c, false), selectionCell(c, true)}}};
            },
            1, 260, 300);
        return b.finish();
    };
    return {"text-fields", engine::Size(1400, 960), build};
}

}  // namespace orlith::gallery
