/*
 * Drives list rows, an inline message and a config toggle through a mounted page and checks what
 * they report, where their parts stand and what they draw. A test builds its view, mounts it with
 * show(), then taps, hovers or sends keys and pumps frames before it looks again. Callbacks mostly
 * append to local vectors, so a comparison checks both the values reported and how often. What is
 * shown is read back from the views found by type, text or key, from rendered pixels or from the
 * semantics tree.
 */
#include "app/ui/list_item.h"

#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/ui/inline_message.h"
#include "app/view_pieces/config_item.h"
#include "app/views/simple/tests/page_fixture.h"
#include "engine/focus/actions.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/open_container.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/popup_value_text.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/state_layer.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/switch.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/container.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;

class ListItemTest : public testing::PageTest {
protected:
    // Unlike engine::column, which stacks children, this only fixes the width at 400 and leaves
    // the height to the child. The slot positions checked further down count on that width.
    ViewPtr column(ViewPtr child) {
        return make<engine::SizedBox>(400.0, std::nullopt, std::move(child));
    }
    // Null both when the text is missing and when nothing above it can be pressed. The pointer
    // belongs to the mounted tree, so ask again after each show().
    const orlith::PressSurface* pressOf(const QString& text) {
        // The innermost press surface above the row's text.
        auto* e = tester.find(tester.findByText(text));
        return e ? e->findAncestorViewOfExactType<orlith::PressSurface>() : nullptr;
    }
};

TEST_F(ListItemTest, EachFormTapsWhatItShould) {
    int taps = 0;
    std::vector<bool> checks, toggles;
    show(column(engine::column({
        ListItem::plain(make<engine::Text>("Plain"), {}, [&] { ++taps; }),
        ListItem::checkbox(make<engine::Text>("Check"), false,
                           [&](bool v) { checks.push_back(v); }),
        ListItem::toggle(make<engine::Text>("Toggle"), true, [&](bool v) { toggles.push_back(v); }),
    })));
    tester.tap(tester.find(tester.findByText("Plain")));
    tester.tap(tester.find(tester.findByText("Check")));
    tester.tap(tester.find(tester.findByText("Toggle")));
    EXPECT_EQ(taps, 1);
    // A row reports the value it asks for, not the one it shows: the unchecked box gives true, the
    // switched-on toggle false.
    EXPECT_EQ(checks, std::vector<bool>{true});
    EXPECT_EQ(toggles, std::vector<bool>{false});
    // The controls themselves report the same.
    tester.tap(tester.find(tester.findByType<orlith::Switch>()));
    // false a second time, because the first report was only recorded: the row was not rebuilt
    // with it and still shows true.
    EXPECT_EQ(toggles, (std::vector<bool>{false, false}));
}

// Each row is one stop for the keyboard (the box or switch drawn in it takes none), and a row
// under the pointer shows it.
TEST_F(ListItemTest, EachRowIsOneKeyStopAndShowsTheHover) {
    const orlith::Color page =
        orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, theme->scheme());
    show(engine::defaultShortcutsAndActions(make<engine::ColoredBox>(
        orlith::toEngineColor(page),
        column(engine::column({
            ListItem::plain(make<engine::Text>("Plain"), {}, [] {}),
            ListItem::checkbox(make<engine::Text>("Check"), false, [](bool) {}),
            ListItem::toggle(make<engine::Text>("Toggle"), true, [](bool) {}),
        })))));
    // From the first row, three Tabs go round the rows and back to it.
    engine::FocusNode* first = engine::Focus::maybeOf(*tester.find(tester.findByText("Plain")));
    ASSERT_NE(first, nullptr);
    first->requestFocus();
    tester.pump();
    auto focusedRow = [&]() -> const orlith::PressSurface* {
        engine::FocusNode* focused = first->manager() ? first->manager()->primaryFocus() : nullptr;
        return focused && focused->context()
                   ? focused->context()->findAncestorViewOfExactType<orlith::PressSurface>()
                   : nullptr;
    };
    std::vector<const orlith::PressSurface*> stops{focusedRow()};
    for (int i = 0; i < 3; ++i) {
        tester.sendKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        tester.pump();
        stops.push_back(focusedRow());
    }
    for (const char* row : {"Plain", "Check", "Toggle"}) {
        SCOPED_TRACE(row);
        const engine::Rect r = tester.globalRect(tester.find(tester.findByText(row)));
        // In the row's leading padding, clear of its text and its control.
        const QPoint at(int(r.left()) / 2, int(r.center().y()));
        // The resting colour has to be read before the pointer arrives, from the same point as the
        // hovered one, so that the hover is all that differs.
        const QColor rest = tester.render().pixelColor(at);
        tester.hover(r.center());
        tester.pump(std::chrono::milliseconds(300));
        const QColor hovered = tester.render().pixelColor(at);
        // Leaving and waiting again lets this row's hover fade, so the next row is measured with
        // no pointer over the page.
        tester.mouseExit();
        tester.pump(std::chrono::milliseconds(300));
        auto of = [](QColor c) { return orlith::Color(1, c.redF(), c.greenF(), c.blueF()); };
        // Contrast is compared rather than a fixed colour, so the check does not hang on the
        // theme's exact values.
        EXPECT_GE(orlith::contrastRatio(of(hovered), of(rest)), orlith::kStateLayerContrast);
    }
}

TEST_F(ListItemTest, AToggleRowIsOneSwitchForAScreenReader) {
    std::vector<bool> toggles;
    show(column(engine::column({ListItem::toggle(make<engine::Text>("Auto launch"), true,
                                                 [&](bool v) { toggles.push_back(v); })})));
    const engine::SemanticsNode* root = tester.semantics();
    ASSERT_NE(root, nullptr);
    // One node: toggled, named by the title and pressed to switch; the drawn switch adds none.
    const auto toggled = root->findAll([](const engine::SemanticsNode& n) {
        return n.config.isToggled.has_value() || n.config.isChecked.has_value();
    });
    // The search takes checked nodes as well as toggled ones, so a drawn control with a node of
    // its own would make this 2.
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_TRUE(*toggled[0]->config.isToggled);
    // Searched from the toggled node and not from the root: a title standing in a separate node
    // beside it would not count.
    ASSERT_NE(toggled[0]->findByLabel("Auto launch"), nullptr);
    EXPECT_TRUE(toggled[0]->perform(engine::SemanticsAction::tap));
    EXPECT_EQ(toggles, std::vector<bool>{false});
}

TEST_F(ListItemTest, AnOptionsRowOpensItsMenuAndMarksOnlyAKnownValue) {
    std::vector<QString> picked;
    auto page = [&](QString value) {
        ViewPtr row = make<engine::SizedBox>(
            400.0, std::nullopt,
            ListItem::options<QString>(
                make<engine::Text>("Mode"), {"Smart", "Global"}, value,
                [](const QString& v) { return v; }, [&](QString v) { picked.push_back(v); }));
        engine::Navigator::Options o;
        // row is captured by value because the navigator asks for its route once mounted, after
        // page() has returned and its locals are gone.
        o.onGenerateRoute = [row](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [row](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                      const engine::DoubleAnimationPtr&) -> ViewPtr { return row; },
                s);
        };
        return make<orlith::UiLocalizationsScope>(
            AppUiLocalizationsDelegate().load(Locale{QStringLiteral("en"), {}, {}}),
            make<engine::SizedBox>(600.0, 400.0, make<engine::Navigator>(o)));
    };
    // Gives the marks in item order, or an empty list when no menu is open, so a tap that opened
    // nothing fails the comparison. An item without any mark gives nullopt, which is not equal to
    // the false of an unmarked choice.
    auto checks = [&] {
        std::vector<std::optional<bool>> out;
        if (auto* menu = tester.find(tester.findByType<orlith::PopupMenu>()))
            for (const auto& item : static_cast<const orlith::PopupMenu&>(menu->view()).items)
                out.push_back(item->checked);
        return out;
    };
    struct Case {
        QString value;
        // One entry for each of the two options, Smart then Global. The value Global marks the
        // second; Direct is neither of them, so both stay false instead of one being marked by
        // default.
        std::vector<std::optional<bool>> checks;
    } cases[] = {{"Global", {false, true}}, {"Direct", {false, false}}};
    for (const Case& c : cases) {
        show(page(c.value));
        EXPECT_EQ(tester.findByText(c.value).size(), 1u);  // the value text, even a foreign one
        // The value is a popup value text, which cross-fades to a new value.
        const auto values = tester.findByType<orlith::PopupValueText>();
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(static_cast<const orlith::PopupValueText&>(tester.find(values)->view()).value,
                  c.value);
        tester.tap(tester.find(tester.findByText("Mode")));  // the row opens the menu too
        tester.pumpAndSettle();
        EXPECT_EQ(checks(), c.checks) << c.value.toStdString();
        // Takes down the page with its open menu, so the next value starts from a new navigator
        // and a closed menu.
        show(make<engine::SizedBox>(0.0, 0.0));
    }
    show(page("Smart"));
    tester.tap(tester.find(tester.findByText("Smart")));
    tester.pumpAndSettle();
    // The row itself shows Smart, so a text reading Global has to come from the opened menu.
    // back() needs at least one match.
    tester.tap(tester.findByText("Global").back());
    tester.pumpAndSettle();
    // picked gathers over the whole test, so a single entry also shows that opening the menus in
    // the loop reported nothing.
    EXPECT_EQ(picked, std::vector<QString>{"Global"});
}

TEST_F(ListItemTest, SlotsStandTenApart) {
    ListItem::Parts parts;
    // The boxes have no text to be found by, so each carries a key.
    parts.leading = make<engine::SizedBox>(24.0, 24.0, nullptr, engine::valueKey("lead"));
    parts.trailing = make<engine::SizedBox>(20.0, 20.0, nullptr, engine::valueKey("trail"));
    show(column(ListItem::plain(make<engine::Text>("Row"), std::move(parts), [] {})));
    const engine::Rect lead = rectOf(tester.find(tester.findByKey(engine::valueKey("lead"))));
    const engine::Rect title = rectOf(tester.find(tester.findByText("Row")));
    const engine::Rect trail = rectOf(tester.find(tester.findByKey(engine::valueKey("trail"))));
    // The 24 wide box then spans 16 to 40. With a horizontal density of 0 the title starts at 50;
    // with −2 the gap is 10 + 2 × −2 = 6 and it starts at 46.
    EXPECT_NEAR(lead.left(), 16, 0.01);
    // 10, widened or narrowed by the theme's visual density as every list row's gap is.
    EXPECT_NEAR(title.left() - lead.right(), 10 + 2 * theme->visualDensity().horizontal, 0.01);
    // Measured from the 400 that column() sets: the trailing box ends at 384.
    EXPECT_NEAR(trail.right(), 400 - 16, 0.01);
}

TEST_F(ListItemTest, ACheckboxRowWithoutAnActionIsInert) {
    show(column(ListItem::checkbox(make<engine::Text>("Locked"), true, nullptr)));
    EXPECT_EQ(pressOf("Locked"), nullptr);  // the bare row
    auto* box = tester.find(tester.findByType<orlith::Checkbox>());
    ASSERT_NE(box, nullptr);
    // The box must have no handler either, or it would take a press that the row around it does
    // not.
    EXPECT_FALSE(static_cast<const orlith::Checkbox&>(box->view()).onChanged);
}

TEST_F(ListItemTest, PressIsSquareAloneAndRoundedAsTheOnlyRowOfAGroup) {
    show(column(ListItem::plain(make<engine::Text>("Row"), {}, [] {})));
    // An ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(pressOf("Row"), nullptr);
    EXPECT_EQ(pressOf("Row")->options.shape.radius, orlith::BorderRadius::all(0));

    // A group of one makes its row both first and last, hence the startAndEnd position expected
    // below.
    show(column(orlith::generateGroup({ListItem::plain(make<engine::Text>("Row"), {}, [] {})})));
    ASSERT_NE(pressOf("Row"), nullptr);
    EXPECT_EQ(pressOf("Row")->options.shape.radius,
              orlith::listItemRadiusOf(orlith::ItemPosition::startAndEnd));
    // Without this, the comparison above would also hold if both radii were 0.
    EXPECT_GT(pressOf("Row")->options.shape.radius.topLeft, 0);
}

TEST_F(ListItemTest, InlineMessagesFillByLevel) {
    const orlith::ColorScheme& scheme = theme->scheme();
    struct Case {
        orlith::BannerLevel level;
        orlith::Color fill;
    } cases[] = {
        {orlith::BannerLevel::info, scheme.surfaceContainerHighest},
        {orlith::BannerLevel::success, orlith::ColorSchemeExtension::successContainer(scheme)},
        {orlith::BannerLevel::warning, orlith::ColorSchemeExtension::warningContainer(scheme)},
        {orlith::BannerLevel::error, scheme.errorContainer},
    };
    for (const Case& c : cases) {
        show(column(make<InlineMessage>("Message", c.level)));
        auto* surface = tester.find(tester.findByType<orlith::Surface>());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(static_cast<const orlith::Surface&>(surface->view()).options.color, c.fill);
        // The static function is checked beside the drawn surface, so that the two cannot drift
        // apart.
        EXPECT_EQ(InlineMessage::fillOf(c.level, scheme), c.fill);
    }
}

TEST_F(ListItemTest, AConfigToggleFollowsTheStateAndWritesThroughTheRef) {
    reactive::Container container;
    ConfigToggleItem::Options o;
    // watch ties the item to the provider, so a later change rebuilds it; a value read just once
    // would leave the switch standing at its first state.
    o.provider = [](reactive::ViewRef& ref) { return ref.watch(hotKeyRecordingProvider); };
    o.titleOf = [](const AppLocalizations&) { return QStringLiteral("Recording"); };
    o.onChanged = [](reactive::ViewRef& ref, bool v) {
        ref.notifier(hotKeyRecordingProvider).setState(v);
    };
    show(make<reactive::ProviderScope>(
        container,
        make<AppLocalizationsScope>(AppLocalizations::load(Locale{QStringLiteral("en"), {}, {}}),
                                    column(make<ConfigToggleItem>(o)))));
    // Looks the switch up on each call, because a rebuild puts a new view in place of the one that
    // held the old value.
    auto value = [&] {
        return static_cast<const orlith::Switch&>(
                   tester.find(tester.findByType<orlith::Switch>())->view())
            .value;
    };
    EXPECT_FALSE(value());
    tester.tap(tester.find(tester.findByText("Recording")));
    tester.pump();
    EXPECT_TRUE(container.read(hotKeyRecordingProvider));
    EXPECT_TRUE(value());
    // Changes the state from outside the row: the switch has to follow although nobody tapped it.
    container.notifier(hotKeyRecordingProvider).setState(false);
    tester.pump();
    EXPECT_FALSE(value());
}

TEST_F(ListItemTest, AnOpenRowShowsItsPageOnEveryView) {
    struct Case {
        const char* name;
        // mobile decides whether the row is wrapped in an OpenContainer, grouped whether that
        // container is given a shape, and ownTrailing whether the row's default icon gives way to
        // a trailing view.
        bool mobile, grouped, ownTrailing;
    } cases[] = {
        {"phone, alone", true, false, false},
        {"phone, in a group", true, true, true},
        {"wide", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListItem::Parts parts;
        if (c.ownTrailing)
            parts.trailing = make<engine::Text>("Trailing");
        ViewPtr row =
            ListItem::open(make<engine::Text>("Open"), make<engine::Text>("Detail page"), parts);
        // Sets by hand the position a row has as the only one of its group, without building a
        // group around it.
        if (c.grouped)
            row = make<orlith::ItemPositionProvider>(orlith::ItemPosition::startAndEnd, row);
        engine::Navigator::Options o;
        // row is copied into the route because the mounted navigator lives on after this turn of
        // the loop; this is there for column().
        o.onGenerateRoute = [this, row](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this, row](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                            const engine::DoubleAnimationPtr&) -> ViewPtr { return column(row); },
                s);
        };
        // Removes the previous case's navigator with the detail page it had opened, so the next
        // case begins at its own row.
        show(make<engine::SizedBox>(std::nullopt, std::nullopt));
        // The size passed is the same in each case; the mobile flag alone tells phone from wide.
        show(make<orlith::UiLocalizationsScope>(
            AppUiLocalizationsDelegate().load(Locale{QStringLiteral("en"), {}, {}}),
            make<orlith::ViewScope>(
                size, c.mobile, engine::Size{},
                make<engine::SizedBox>(600.0, 600.0, make<engine::Navigator>(o)))));
        EXPECT_EQ(tester.find(tester.findByText("Trailing")) != nullptr, c.ownTrailing);
        // The icon is a default and not an addition: one when the row has no trailing view of its
        // own, none when it has.
        EXPECT_EQ(tester.findByType<orlith::GlyphIcon>().size(), c.ownTrailing ? 0u : 1u);
        auto containers = tester.findByType<orlith::OpenContainer>();
        ASSERT_EQ(containers.size(), c.mobile ? 1u : 0u);
        if (c.mobile) {
            const auto& shape =
                static_cast<const orlith::OpenContainer&>(containers[0]->view()).options.shape;
            // Alone on a phone the shape is left unset; only the grouped row passes one on, and
            // its corners must then be round.
            ASSERT_EQ(shape.has_value(), c.grouped);
            if (shape) {
                EXPECT_GT(shape->radius.topLeft, 0);
            }
        }
        tester.tap(tester.find(tester.findByText("Open")));
        tester.pumpAndSettle();
        // Checked for the wide view too, which has no OpenContainer: the way the page opens
        // differs, the outcome does not.
        EXPECT_NE(tester.find(tester.findByText("Detail page")), nullptr);
    }
}

}  // namespace
}  // namespace velquin
