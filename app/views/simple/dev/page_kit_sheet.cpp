// The shared page pieces as the screens use them: a top bar with four actions and its open
// overflow menu, a form sheet with its foot actions and a row in error, list rows of each
// form alone and in a group, the four inline messages, the icon tiles (JP, DE and a code
// without a flag), the buttons, badges and segmented controls.

#include "app/features/form/form_page.h"
#include "app/features/form/form_row.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/common.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/style.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/ui_localizations.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

// Muted caption set above each group of samples; the style is looked up through `context`, so this
// can only be called while building.
ViewPtr label(engine::BuildContext& context, const QString& text) {
    SimpleTextOptions o;
    o.muted = true;
    return engine::text(text, simpleTextStyleOf(context, SimpleTextStyle::caption, o));
}

// The rows standing alone. Their callbacks are empty and their values fixed, so tapping a row
// stores nothing. The disabled checkbox differs from the one above it by its null callback.
ViewPtr rows() {
    auto t = [](const char* s) { return make<engine::Text>(QString::fromUtf8(s)); };
    auto sub = [](const char* s) { return make<engine::Text>(QString::fromUtf8(s)); };
    return engine::column(
        {ListItem::plain(t("Plain row"), {nullptr, sub("With a subtitle"), nullptr}, [] {}),
         ListItem::open(t("Row opening a page"), t("Page")),
         ListItem::options<QString>(
             t("Options row"), {QStringLiteral("Smart"), QStringLiteral("Global")},
             QStringLiteral("Global"), [](const QString& v) { return v; }, [](QString) {}),
         ListItem::checkbox(t("Checkbox row"), true, [](bool) {}),
         ListItem::checkbox(t("Disabled checkbox"), false, nullptr),
         ListItem::toggle(t("Switch row"), true, [](bool) {})});
}

// The row forms of rows() again, without the disabled checkbox, inside one section. The values are
// the opposite ones on purpose: "Smart" instead of "Global", checkbox and switch off instead of
// on, so that the two lists together show both looks. Keep them opposite when changing either
// list.
ViewPtr groupedRows() {
    auto t = [](const char* s) { return make<engine::Text>(QString::fromUtf8(s)); };
    return make<SimpleSection>(
        std::vector<ViewPtr>{
            ListItem::plain(t("Plain row"),
                            {make<SimpleIcon>(orlith::Glyphs::check()), nullptr, nullptr}, [] {}),
            ListItem::open(t("Row opening a page"), t("Page")),
            ListItem::options<QString>(
                t("Options row"), {QStringLiteral("Smart"), QStringLiteral("Global")},
                QStringLiteral("Smart"), [](const QString& v) { return v; }, [](QString) {}),
            ListItem::checkbox(t("Checkbox row"), false, [](bool) {}),
            ListItem::toggle(t("Switch row"), false, [](bool) {})},
        QStringLiteral("Grouped"), QStringLiteral("Rows in a group round its outer corners."));
}

// Value type for the segmented controls on this sheet; nothing outside the sheet reads it.
enum class Mode { rule, global, direct };

// The name becomes the tooltip, which is also what press() compares when it looks for the overflow
// button. An action named like the localized "more" text would therefore be taken for that button.
orlith::IconButtonData barAction(const char* name, orlith::GlyphPtr glyph) {
    orlith::IconButtonData d;
    d.glyph = std::move(glyph);
    d.tooltip = QString::fromUtf8(name);
    // An empty handler rather than none, so that the button has something to call.
    d.onPressed = std::make_shared<const std::function<void()>>([] {});
    return d;
}

// Presses the overflow button inside it once it is laid out, so that the menu shows open.
class OpenOverflow final : public engine::StatefulView {
public:
    explicit OpenOverflow(ViewPtr child) : child(std::move(child)) {}
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Waits for the first frame, then walks the elements below it for the overflow button and calls
// its handler. If no button matches, nothing is reported and the menu simply stays closed in the
// picture.
class OpenOverflowState final : public engine::State<OpenOverflow> {
public:
    void initState() override {
        // The callback runs after this method has returned and the state may be gone by then, so
        // it holds a weak handle and tests it before use.
        auto self = weak(this);
        // At this point the child has not been built, so a search made right here would find no
        // button.
        context().addPostFrameCallback([self] {
            if (auto* s = self.get())
                press(s->context(), orlith::UiLocalizations::of(s->context()).more());
        });
    }
    // The child is returned as it is: the wrapper adds nothing to the layout, and the framed bar
    // looks like the one without it.
    ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    // Depth-first search that tests an element before its children and returns true once a handler
    // was called. The button is known by its localized tooltip, so the match holds in whichever
    // language is set, as long as the bar takes its tooltip from the same text.
    static bool press(engine::Element& e, const QString& more) {
        if (const auto* b = dynamic_cast<const orlith::IconButton*>(&e.view());
            b && b->options.tooltip == more && b->options.onPressed) {
            // Calls the handler directly, without a tap, so the button's position on the screen
            // does not matter.
            b->options.onPressed();
            return true;
        }
        bool done = false;
        // The `done ||` part limits this to one press. The visit still goes on to the remaining
        // children, but none of them is searched after a match; without it a second matching
        // button would be pressed as well.
        e.visitChildren([&](engine::Element& c) { done = done || press(c, more); });
        return done;
    }
};

std::shared_ptr<engine::StateBase> OpenOverflow::createState() const {
    return std::make_shared<OpenOverflowState>();
}

// A page of its own, framed: its bar sees a plain navigator with nothing below it.
ViewPtr framed(double width, double height, ViewPtr page) {
    // The route factory answers every route name with the same page and ignores the transition
    // animations. The page is captured by value, so it lives as long as the navigator keeps the
    // options.
    engine::Navigator::Options o;
    o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                   const engine::DoubleAnimationPtr&) { return page; },
            s);
    };
    // The fixed size gives the navigator its bounds, and the clip cuts off what it would paint
    // beyond them onto the neighbouring samples.
    return make<engine::SizedBox>(width, height,
                                  make<engine::ClipRect>(make<engine::Navigator>(o)));
}

// Left column of the sheet. One bar page is used in two frames, first closed at a height of 88,
// then inside OpenOverflow at 190 to leave room for the open menu. Each frame has a navigator of
// its own.
ViewPtr barAndForm(engine::BuildContext& context) {
    Scaffold::Options bar;
    // The number of actions matters to the caption further down, which speaks of four folding into
    // three slots; change both together.
    bar.actions = {
        barAction("Sync", AppGlyphs::cloudSync()), barAction("Regions", AppGlyphs::globe()),
        barAction("Account", AppGlyphs::person()), barAction("Search", ScaffoldGlyphs::search())};
    // An entry the page itself adds to the menu, apart from the bar's actions.
    orlith::PopupMenuItem own;
    own.label = QStringLiteral("Settings");
    own.onPressed = [] {};
    bar.menuItems = {orlith::PopupMenuItem::make(own)};
    ViewPtr page = make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Lines", bar);

    FormRowTextField::Options host;
    host.controller = engine::TextEditingController::withText(QStringLiteral("proxy.example.com"));
    FormRowTextField::Options port;
    // Not a number on purpose, to go with the error text below. No check runs here: the message
    // and the error flag on the "Port" row are both set by hand.
    port.controller = engine::TextEditingController::withText(QStringLiteral("80a"));
    // Tells the form that it stands in a form sheet although none was opened, since the form is
    // drawn straight into a frame.
    ViewPtr form = make<orlith::SheetProvider>(
        orlith::SheetType::formSheet,
        make<FormPage>(
            "Exit proxy", [] {}, QStringLiteral("The port must be a number."),
            std::vector<ViewPtr>{make<SimpleSection>(
                std::vector<ViewPtr>{
                    make<FormRow>("Server", make<FormRowTextField>(host)),
                    make<FormRow>("Port", make<FormRowTextField>(port), true),
                    make<FormRow>("Password", make<FormRowSecretTextField>(
                                                  std::make_shared<engine::TextEditingController>(),
                                                  QStringLiteral("Optional")))},
                QStringLiteral("Server"),
                QStringLiteral("The row in error takes the error look."))}));
    engine::FlexConfig col = engine::columnConfig();
    col.crossAxisAlignment = engine::CrossAxisAlignment::start;
    col.mainAxisSize = engine::MainAxisSize::min;
    col.spacing = 14;
    return engine::column(
        {label(context, "Top bar: four actions fold into three slots"), framed(380, 88, page),
         label(context, "Its overflow menu"), framed(380, 190, make<OpenOverflow>(page)),
         label(context, "Form sheet"), framed(380, 450, form)},
        col);
}

// Nothing refers to this object by name. It exists for what its constructor does at start-up with
// the name "page-kit" and the builder, while the builder itself runs later, when it is given a
// context.
const velquin::dev::AppSheetRegistration pageKitSheet(
    {"page-kit", [](engine::BuildContext& context) -> ViewPtr {
         engine::FlexConfig col = engine::columnConfig();
         col.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
         col.mainAxisSize = engine::MainAxisSize::min;
         col.spacing = 14;
         engine::FlexConfig row = engine::rowConfig();
         row.mainAxisSize = engine::MainAxisSize::min;
         row.spacing = 10;
         // Value and label of each segment, in the order shown; both segmented controls below
         // share the list.
         const std::vector<std::pair<Mode, QString>> modes = {
             {Mode::rule, QStringLiteral("Smart")},
             {Mode::global, QStringLiteral("Global")},
             {Mode::direct, QStringLiteral("Direct")}};

         ViewPtr left = engine::column({label(context, "List rows"), rows(), groupedRows()}, col);
         // "Connect" and "Copy" carry an empty callback while "Saving" and "Disabled" carry none.
         // The two segmented controls differ in their selected mode and in the last argument, so
         // both forms of the control are seen.
         ViewPtr right = engine::column(
             {label(context, "Icon tiles: JP, DE, a missing flag, glyphs"),
              engine::row({make<SimpleIcon>(orlith::Glyphs::check(), false, QStringLiteral("JP")),
                           make<SimpleIcon>(orlith::Glyphs::check(), false, QStringLiteral("DE")),
                           make<SimpleIcon>(orlith::Glyphs::check(), false, QStringLiteral("QQ")),
                           make<SimpleIcon>(orlith::Glyphs::check(), true),
                           make<SimpleIcon>(orlith::Glyphs::check(), false)},
                          row),
              label(context, "Buttons"),
              engine::row({make<SimpleActionButton>(
                               "Connect", SimpleActionButton::Options{[] {}, nullptr, true}),
                           make<SimpleActionButton>(
                               "Copy", SimpleActionButton::Options{[] {}, orlith::Glyphs::check()}),
                           make<SimpleActionButton>(
                               "Saving", SimpleActionButton::Options{nullptr, nullptr, true, true}),
                           make<SimpleActionButton>("Disabled", SimpleActionButton::Options{})},
                          row),
              label(context, "Status badges"),
              engine::row({make<SimpleStatusBadge>("Active", true),
                           make<SimpleStatusBadge>("Expires soon", false)},
                          row),
              label(context, "Segmented controls"),
              make<SimpleSegmentedControl<Mode>>(modes, Mode::global, [](Mode) {}),
              make<SimpleSegmentedControl<Mode>>(
                  modes, Mode::rule, [](Mode) {}, true),
              label(context, "Inline messages"),
              make<InlineMessage>("Information under a list.", orlith::BannerLevel::info),
              make<InlineMessage>("Saved.", orlith::BannerLevel::success),
              make<InlineMessage>("The plan ends in three days.", orlith::BannerLevel::warning),
              make<InlineMessage>("The address is not valid.", orlith::BannerLevel::error)},
             col);
         // The form column keeps its own width and the two expanded columns share the rest
         // equally. With a sheet 1440 wide and a form column of 380, 48 goes to the padding and 64
         // to the two gaps, which leaves 948, or 474 for each.
         engine::FlexConfig two = engine::rowConfig();
         two.crossAxisAlignment = engine::CrossAxisAlignment::start;
         two.spacing = 32;
         return make<engine::Padding>(
             engine::EdgeInsets::all(24),
             engine::row(
                 {barAndForm(context), make<engine::Expanded>(left), make<engine::Expanded>(right)},
                 two));
     }});

}  // namespace
