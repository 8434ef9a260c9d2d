/*
 * Drives the page scaffold through a fake window and checks which controls its bar shows, what
 * they run and how search enters and leaves. A test first shows a host, which builds a new
 * navigator around a recording first page, then pushes its own page or swaps it in for the first
 * one, and only then taps, types or sends keys. Results are read back from the live element tree,
 * from the depth of the navigator's history and from counters or query lists that the callbacks
 * fill. Most steps that change something are followed by a settle, because the tree shows the
 * outcome only once frames and queued work have run. A second fixture builds on the first with
 * helpers for the search field.
 */
#include "app/ui/scaffold/scaffold.h"
#include "app/ui/scaffold/scaffold_search.h"

#include "app/l10n/app_localizations_delegate.h"
#include "app/views/simple/tests/page_fixture.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/pop_scope.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/search_field.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/snap_sheet.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/ui_localizations.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;

// The tooltip doubles as the button's identity: the finders below look buttons up by it, so names
// within one page should differ. Without a callback, the button still gets a callable that does
// nothing rather than a null pointer.
orlith::IconButtonData action(
    const QString& name, std::function<void()> run = [] {}) {
    orlith::IconButtonData d;
    d.glyph = ScaffoldGlyphs::search();
    d.tooltip = name;
    d.onPressed = std::make_shared<const std::function<void()>>(std::move(run));
    return d;
}

using Options = Scaffold::Options;

// Built out of line: GCC otherwise misreads the nested optionals as uninitialised.
[[gnu::noinline]] Options withSearch(std::function<void(const QString&)> onSearch) {
    Options o;
    o.search = AppBarSearchState{std::move(onSearch), std::nullopt};
    return o;
}

// Shared ground for the scaffold tests. showHost must run before nav(), push() or depth(), since
// those go through the navigator pointer that it fills in.
class ScaffoldTest : public testing::PageTest {
protected:
    // A navigator whose first page records its context; `mobile` picks the phone layout.
    void showHost(bool mobile = false) {
        // A fresh navigator for every host.
        show(make<engine::SizedBox>(std::nullopt, std::nullopt));
        engine::Navigator::Options o;
        // Builds a bare box for whichever route name is asked for, so the navigator starts with
        // exactly one plain page. The builder's only job is to leak its context into home.
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return route(make<engine::Builder>([this](engine::BuildContext& c) -> ViewPtr {
                             home = &c;
                             return make<engine::SizedBox>(std::nullopt, std::nullopt);
                         }),
                         s);
        };
        // The tests find controls by English words such as "Close", "Cancel" and "More", so the
        // locale is fixed to en here.
        show(make<orlith::UiLocalizationsScope>(
            AppUiLocalizationsDelegate().load(Locale{QStringLiteral("en"), {}, {}}),
            make<orlith::ViewScope>(
                size, mobile, engine::Size{},
                make<engine::SizedBox>(size.width(), size.height(), make<engine::Navigator>(o)))));
        // Has to follow show(): home is written while the first page builds, and the lookup starts
        // from that context.
        navigator = engine::Navigator::of(*home);
    }
    // Wraps a view in a route with no transition and zero duration, so page changes add no
    // animation of their own to what a test observes. The builder holds the view by shared pointer
    // and returns the same one on each build.
    static engine::RoutePtr route(ViewPtr v, engine::RouteSettings s = {}) {
        return std::make_shared<engine::PageRouteBuilder>(
            [v](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                const engine::DoubleAnimationPtr&) { return v; },
            s, engine::PageRouteBuilder::TransitionsBuilder{}, engine::Duration(0));
    }
    engine::NavigatorState* nav() { return navigator; }
    // Settles before returning, so callers may query the new page at once.
    void push(ViewPtr page) {
        nav()->push(route(std::move(page)));
        settle();
    }
    // Pumps frames until nothing animates, then drains the event loop for work that was posted
    // rather than tied to a frame.
    void settle() {
        tester.pumpAndSettle();
        tester.loop().runUntilIdle();
    }
    // Tests compare this before and after an action: a drop means a page was popped.
    std::size_t depth() { return nav()->history().size(); }

    // Collects the views of the given type in the order the finder yields them, which the folding
    // test relies on for button order. The pointers refer to views held by the tree, so use them
    // before the next pump or tap can rebuild it.
    template <class V>
    std::vector<const V*> all() {
        std::vector<const V*> out;
        for (auto* e : tester.findByType<V>())
            out.push_back(&static_cast<const V&>(e->view()));
        return out;
    }
    // Returns null when no bar button has the tooltip, so the same call serves to tap a button and
    // to prove it absent.
    engine::Element* barButton(const QString& tooltip) {
        for (auto* e : tester.findByType<orlith::AppBarActionButton>())
            if (static_cast<const orlith::AppBarActionButton&>(e->view()).data.tooltip == tooltip)
                return e;
        return nullptr;
    }
    // The same lookup for plain icon buttons, a separate type from the bar's action buttons.
    // Asking both for "Back" is how the tests tell the flat back button from the ordinary one.
    engine::Element* iconButton(const QString& tooltip) {
        for (auto* e : tester.findByType<orlith::IconButton>())
            if (static_cast<const orlith::IconButton&>(e->view()).options.tooltip == tooltip)
                return e;
        return nullptr;
    }
    // Expects an app bar in the tree. The reference points into the current view, so fetch it
    // again after a rebuild.
    const orlith::AppBar::Options& bar() {
        return static_cast<const orlith::AppBar&>(
                   tester.find(tester.findByType<orlith::AppBar>())->view())
            .options;
    }

    // Written by the first page's builder; valid only while that page is in the tree.
    engine::BuildContext* home = nullptr;
    // Belongs to the navigator element of the latest showHost and is replaced by the next one.
    engine::NavigatorState* navigator = nullptr;
};

TEST_F(ScaffoldTest, TheLeadingButtonFollowsThePresentation) {
    // What stands in the leading slot: flatBack is a plain icon button with the "Back" tooltip,
    // back is a bar action button with the same tooltip.
    enum class Leading { none, back, flatBack, close };
    // What the tap led to. nothing is also the entry for rows without a leading button, where no
    // tap takes place.
    enum class Runs { nothing, pop, onBack, onClose };
    // One presentation and the expected outcome. Read together, the rows give the precedence:
    // onClose beats onBack on a page, while a bottom sheet given both callbacks still shows Close
    // and pops. A form sheet with a confirmation has no leading button, but a side sheet with one
    // keeps its Close.
    struct Case {
        const char* name;
        std::optional<orlith::SheetType> sheet;
        bool pushed, withClose, withBack, flat, confirmation;
        Leading leading;
        Runs runs;
    } cases[] = {
        {"first page", {}, false, false, false, false, false, Leading::none, Runs::nothing},
        {"pushed page", {}, true, false, false, false, false, Leading::back, Runs::pop},
        {"own back", {}, true, false, true, false, false, Leading::back, Runs::onBack},
        {"close wins", {}, true, true, true, false, false, Leading::close, Runs::onClose},
        {"flat back", {}, true, false, false, true, false, Leading::flatBack, Runs::pop},
        {"flat close", {}, false, true, false, true, false, Leading::close, Runs::onClose},
        {"bottom sheet", orlith::SheetType::bottomSheet, true, true, true, false, false,
         Leading::close, Runs::pop},
        {"form sheet, foot actions", orlith::SheetType::formSheet, true, false, false, false, true,
         Leading::none, Runs::nothing},
        {"form sheet", orlith::SheetType::formSheet, true, false, false, false, false,
         Leading::close, Runs::pop},
        {"side sheet", orlith::SheetType::sideSheet, true, false, false, true, true, Leading::close,
         Runs::pop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int backs = 0, closes = 0;
        Scaffold::Options o;
        if (c.withClose)
            o.onClose = [&] { ++closes; };
        if (c.withBack)
            o.onBack = [&] { ++backs; };
        o.flatBack = c.flat;
        if (c.confirmation)
            o.confirmation = action("Save");
        ViewPtr page = make<Scaffold>(make<engine::SizedBox>(300.0, 300.0), "Title", o);
        // The provider sits directly above the scaffold, so the sheet type reaches it without a
        // real sheet route being opened.
        if (c.sheet)
            page = make<orlith::SheetProvider>(*c.sheet, page);
        showHost();
        // A pushed page has the host's first page beneath it and can go back. Replacing the first
        // page keeps the history at one entry, which is what makes the tested page count as a
        // first page.
        if (c.pushed) {
            push(page);
        } else {
            nav()->pushReplacement(route(page));
            settle();
        }
        // Taken after the page is in place, so only the tap can lower it.
        const std::size_t before = depth();

        engine::Element* leading = nullptr;
        Leading shown = Leading::none;
        // Each finder is tried in turn and leading keeps the first hit, so the button that names
        // the case is also the one tapped below.
        if ((leading = barButton("Close"))) {
            shown = Leading::close;
        } else if ((leading = barButton("Back"))) {
            shown = Leading::back;
        } else if ((leading = iconButton("Back"))) {
            shown = Leading::flatBack;
        }
        EXPECT_EQ(shown, c.leading);
        if (!leading)
            continue;
        tester.tap(leading);
        settle();
        // Depth is looked at first, so a drop counts as a pop. In the "own back" row the depth
        // stays the same and backs is 1, which gives onBack.
        const Runs ran = depth() < before ? Runs::pop
                         : backs          ? Runs::onBack
                         : closes         ? Runs::onClose
                                          : Runs::nothing;
        EXPECT_EQ(ran, c.runs);
        // One tap may reach at most one of the two callbacks.
        EXPECT_LE(backs + closes, 1);
    }
}

// Counterpart of the form sheet, which moves its confirmation to the foot: here Save shares the
// bar with the other action, and the missing "Cancel" text shows that no foot row was built.
TEST_F(ScaffoldTest, ASideSheetKeepsItsConfirmationInTheBar) {
    Scaffold::Options o;
    o.confirmation = action("Save");
    o.actions = {action("A")};
    showHost();
    push(make<orlith::SheetProvider>(
        orlith::SheetType::sideSheet,
        make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o)));
    EXPECT_NE(barButton("Save"), nullptr);
    EXPECT_NE(barButton("A"), nullptr);
    EXPECT_EQ(tester.find(tester.findByText("Cancel")), nullptr);
}

TEST_F(ScaffoldTest, ActionsFadeWhileASheetCoversThePage) {
    Scaffold::Options o;
    o.actions = {action("A")};
    showHost(true);
    push(make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o));
    // Climbs from the button to the nearest fade above it and reads its current value; returning
    // false ends the climb. The start value of -1 matches neither 0 nor 1, so a missing fade fails
    // the checks instead of passing as hidden or shown.
    auto opacity = [&]() -> double {
        double value = -1;
        barButton("A")->visitAncestorElements([&](engine::Element& e) {
            if (auto* f = dynamic_cast<const engine::FadeTransition*>(&e.view())) {
                value = f->opacity->value();
                return false;
            }
            return true;
        });
        return value;
    };
    EXPECT_EQ(opacity(), 1);
    // A real sheet route is needed here, not just a provider, because the page below has to notice
    // that something covers it.
    nav()->push(std::make_shared<orlith::SnapSheetRoute>(
        "Close",
        [](engine::BuildContext&, const engine::ScrollControllerPtr&) {
            return make<engine::SizedBox>(engine::kInfinity, 100.0);
        },
        orlith::colors::black));
    settle();
    // The button is still found in the tree at this point: it is faded out, not removed.
    EXPECT_EQ(opacity(), 0);
    nav()->pop();
    settle();
    EXPECT_EQ(opacity(), 1);
}

// Three slots are shared by extra views, action buttons and the "More" button. With four actions,
// A and B plus More fill them and C and D go to the menu. With one extra view and three actions,
// the view, A and More fill them. With two extra views, More takes the last slot and both actions
// fold.
TEST_F(ScaffoldTest, TheBarFoldsItsActionsIntoThreeSlots) {
    const auto named = [](std::initializer_list<const char*> names) {
        std::vector<orlith::IconButtonData> out;
        for (const char* n : names)
            out.push_back(action(QString::fromUtf8(n)));
        return out;
    };
    // inBar and inMenu are compared in order, and an empty inMenu also means that no "More" button
    // may exist. In these rows only the bars without extra views put their actions in a tonal
    // group.
    struct Case {
        const char* name;
        std::vector<orlith::IconButtonData> actions;
        int extraViews;
        bool pageMenuItem;
        std::vector<QString> inBar, inMenu;
        bool grouped;
    } cases[] = {
        {"two actions", named({"A", "B"}), 0, false, {"A", "B"}, {}, true},
        {"four actions", named({"A", "B", "C", "D"}), 0, true, {"A", "B"}, {"C", "D", "Own"}, true},
        {"one extra view, three actions",
         named({"A", "B", "C"}),
         1,
         false,
         {"A"},
         {"B", "C"},
         false},
        {"two extra views, two actions", named({"A", "B"}), 2, false, {}, {"A", "B"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scaffold::Options o;
        o.actions = c.actions;
        for (int i = 0; i < c.extraViews; ++i)
            o.extraActions.push_back(make<engine::SizedBox>(44.0, 44.0));
        // The page's own item is expected after the folded actions, as in C, D, Own.
        if (c.pageMenuItem) {
            orlith::PopupMenuItem own;
            own.label = "Own";
            own.onPressed = [] {};
            o.menuItems.push_back(orlith::PopupMenuItem::make(own));
        }
        showHost();
        push(make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o));
        std::vector<QString> inBar;
        // The page is pushed, so the bar also holds a back button, which is left out of the
        // comparison.
        for (const auto* b : all<orlith::AppBarActionButton>())
            if (b->data.tooltip != "Back")
                inBar.push_back(b->data.tooltip.value_or(""));
        EXPECT_EQ(inBar, c.inBar);
        const auto groups = all<orlith::TonalButtonGroup>();
        EXPECT_EQ(groups.size(), c.grouped ? 1u : 0u);
        if (c.grouped) {
            EXPECT_EQ(groups[0]->children.size(), 2u);
        }
        auto* more = iconButton("More");
        // Checks both directions at once: the button must be there when items are expected in the
        // menu and absent when none are. Stopping here on a mismatch keeps the tap below from
        // using a null element.
        ASSERT_EQ(more != nullptr, !c.inMenu.empty());
        if (!more)
            continue;
        tester.tap(more);
        settle();
        auto menus = all<orlith::PopupMenu>();
        // Exactly one menu may be open; the group lookup below indexes the first entry.
        ASSERT_EQ(menus.size(), 1u);
        std::vector<QString> inMenu;
        for (const auto& item : menus[0]->items)
            inMenu.push_back(item->label);
        EXPECT_EQ(inMenu, c.inMenu);
    }
}

TEST_F(ScaffoldTest, TheTitleFollowsThePresentation) {
    // Centring and the 48 high bar go together for bottom and form sheets, while a side sheet
    // looks like a wide page. The font drops to 17 for those two sheets and for a pushed page on a
    // phone; a first page on a phone keeps 24.
    struct Case {
        const char* name;
        std::optional<orlith::SheetType> sheet;
        bool mobile, pushed;
        bool centred;
        double barHeight, fontSize;
    } cases[] = {
        {"wide page", {}, false, true, false, 72, 24},
        {"first page on a phone", {}, true, false, false, 72, 24},
        {"pushed page on a phone", {}, true, true, false, 72, 17},
        {"bottom sheet", orlith::SheetType::bottomSheet, false, true, true, 48, 17},
        {"form sheet", orlith::SheetType::formSheet, false, true, true, 48, 17},
        {"side sheet", orlith::SheetType::sideSheet, false, true, false, 72, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewPtr page = make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title");
        if (c.sheet)
            page = make<orlith::SheetProvider>(*c.sheet, page);
        showHost(c.mobile);
        if (c.pushed) {
            push(page);
        } else {
            nav()->pushReplacement(route(page));
            settle();
        }
        const auto& options = bar();
        // An unset centerTitle counts as not centred.
        EXPECT_EQ(options.centerTitle.value_or(false), c.centred);
        // An assertion rather than an expectation, since the next line dereferences the style.
        ASSERT_TRUE(options.titleTextStyle);
        EXPECT_EQ(options.titleTextStyle->fontSize, c.fontSize);
        EXPECT_NEAR(rectOf(tester.find(tester.findByType<orlith::AppBar>())).height(), c.barHeight,
                    0.5);
    }
}

TEST_F(ScaffoldTest, AFormSheetConfirmsAtItsFoot) {
    int saves = 0;
    // Builds a new sheet on each call, so the same form can be shown idle and then loading. Both
    // share the saves counter.
    auto sheet = [&](bool loading) {
        Scaffold::Options o;
        o.confirmation = action("Save", [&] { ++saves; });
        o.confirmation->isLoading = loading;
        o.actions = {action("A")};
        return make<orlith::SheetProvider>(
            orlith::SheetType::formSheet,
            make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o));
    };
    showHost();
    push(sheet(false));
    // The bar keeps only the other actions.
    EXPECT_EQ(barButton("Save"), nullptr);
    EXPECT_NE(barButton("A"), nullptr);
    // Found by its label because the foot button is not a bar action button, as the null lookup
    // above shows.
    tester.tap(tester.find(tester.findByText("Save")));
    EXPECT_EQ(saves, 1);
    // Measured with the sheet open, so Cancel must remove exactly that one page.
    const std::size_t before = depth();
    tester.tap(tester.find(tester.findByText("Cancel")));
    settle();
    EXPECT_EQ(depth(), before - 1);

    push(sheet(true));
    // While loading, the activity indicator takes the place of the label, so the button is reached
    // through the indicator instead.
    EXPECT_EQ(tester.find(tester.findByText("Save")), nullptr);
    auto indicators = tester.findByType<orlith::ActivityIndicator>();
    ASSERT_EQ(indicators.size(), 1u);
    tester.tap(indicators[0]);
    // Still 1 from the first sheet: a tap on the loading confirmation runs nothing.
    EXPECT_EQ(saves, 1);
}

TEST_F(ScaffoldTest, CtrlFEntersSearchOnlyOnTheFrontmostPageWithSearch) {
    // consumed is the value sendKey must return, that is, whether the shortcut was taken. Each of
    // the last three rows breaks one condition: no search, another page on top, or an inactive
    // page.
    struct Case {
        const char* name;
        bool withSearch, covered, inactive;
        bool consumed;
    } cases[] = {
        {"frontmost with search", true, false, false, true},
        {"no search", false, false, false, false},
        {"covered by another page", true, true, false, false},
        {"inactive page", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> queries;
        Scaffold::Options o =
            c.withSearch ? withSearch([&](const QString& q) { queries.push_back(q); }) : Options();
        ViewPtr page =
            make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o);
        // Marks the page inactive while it stays on top of the history, which separates this case
        // from the covered one.
        if (c.inactive)
            page = make<orlith::PageActivityScope>(false, page);
        showHost();
        push(page);
        // The covering page is a bare box without a scaffold, so it cannot take the shortcut
        // itself; a consumed key could only come from the page underneath.
        if (c.covered)
            push(make<engine::SizedBox>(std::nullopt, std::nullopt));
        EXPECT_EQ(tester.sendKey(Qt::Key_F, Qt::ControlModifier), c.consumed);
        // Once searching, the shortcut only returns to the field; neither press reports a query.
        EXPECT_EQ(tester.sendKey(Qt::Key_F, Qt::ControlModifier), c.consumed);
        EXPECT_TRUE(queries.empty());
        // Plain F is never the shortcut.
        EXPECT_FALSE(tester.sendKey(Qt::Key_F));
    }
}

// Opens search by tapping, where the shortcut test opens it by key. Both the back layer and the
// field must appear.
TEST_F(ScaffoldTest, TheSearchButtonEntersSearch) {
    std::vector<QString> queries;
    Scaffold::Options o = withSearch([&](const QString& q) { queries.push_back(q); });
    o.actions = {action("A")};
    showHost();
    push(make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o));
    // The search button and the action share one group.
    EXPECT_EQ(tester.findByType<orlith::TonalButtonGroup>().size(), 1u);
    tester.tap(barButton("Search"));
    settle();
    // Entering search mode reports nothing; the page hears only the field's edits.
    EXPECT_FALSE(tester.findByType<orlith::BackLayerScope>().empty());
    EXPECT_FALSE(tester.findByType<orlith::SearchField>().empty());
    EXPECT_TRUE(queries.empty());
}

// The in-bar search and the docked field.
class ScaffoldSearchTest : public ScaffoldTest {
protected:
    // A pushed page with a search and one action; `mobile` gives it a compact bar, docking
    // the field unless `keepInBar`.
    void showSearchPage(bool mobile, bool keepInBar = false) {
        Options o = withSearch([this](const QString& q) { queries.push_back(q); });
        o.actions = {action("A")};
        o.keepSearchInBar = keepInBar;
        showHost(mobile);
        push(make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o));
    }
    // The back layer is present only while in-bar search is open. A docked field can be visible
    // and focused while this stays false.
    bool searching() { return !tester.findByType<orlith::BackLayerScope>().empty(); }
    // Returns null when the page shows no field. As with all(), fetch it again after anything that
    // may rebuild the tree.
    const orlith::SearchField* field() {
        auto fields = all<orlith::SearchField>();
        return fields.empty() ? nullptr : fields.front();
    }
    engine::Element* fieldElement() {
        return tester.find(tester.findByType<orlith::SearchField>());
    }
    // Needs the search button in the bar, so it does not work on a page with a docked field.
    void enter() {
        tester.tap(barButton("Search"));
        settle();
    }
    // Sends one key press per character, so each one is a separate edit: "ab" reports "a" and then
    // "ab". The field must already have the focus. An empty text sends nothing and only settles.
    void type(const QString& text) {
        for (const QChar ch : text)
            tester.sendKey(ch.unicode(), Qt::NoModifier, QString(ch));
        settle();
    }
    // Drops the focus without a pointer press, so a test sees the effect of focus loss alone.
    void unfocus() {
        field()->options.focusNode->unfocus();
        settle();
    }

    // Queries in the order the page heard them. The list lives as long as the fixture object and
    // showSearchPage does not reset it, so a test that loops over hosts clears it when it needs a
    // clean start.
    std::vector<QString> queries;
};

TEST_F(ScaffoldSearchTest, FocusLossLeavesSearchOnlyOnAWideBarWithAnEmptyField) {
    // stays says whether search is still open after the focus is lost. Text in the field or a
    // compact bar is enough to keep it.
    struct Case {
        const char* name;
        bool mobile;
        QString text;
        bool stays;
    } cases[] = {
        {"wide bar, empty field", false, "", false},
        {"wide bar, with text", false, "tok", true},
        {"compact bar, empty field", true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queries.clear();
        // Keeps the field in the bar even on the phone layout; otherwise the compact row would
        // dock it and there would be no search button to tap.
        showSearchPage(c.mobile, true);
        enter();
        ASSERT_TRUE(searching());
        ASSERT_NE(field(), nullptr);
        // Entering search focuses the field by itself, which the typing below depends on.
        EXPECT_TRUE(field()->options.focusNode->hasFocus());
        type(c.text);
        unfocus();
        EXPECT_EQ(searching(), c.stays);
        // Nothing was typed in the row that leaves, so the entry seen here can only come from
        // leaving.
        if (!c.stays) {
            EXPECT_EQ(queries.back(), QString());
        }
    }
}

TEST_F(ScaffoldSearchTest, LeavingReportsTheEmptyQueryOnceAndAPopLeavesSearchBeforeThePage) {
    showSearchPage(false);
    // Two entries here: the host's first page and the pushed one.
    const std::size_t pageDepth = depth();
    enter();
    type("ab");
    EXPECT_EQ(queries, (std::vector<QString>{"a", "ab"}));
    // The first back request leaves search and keeps the page.
    nav()->maybePop();
    settle();
    EXPECT_FALSE(searching());
    EXPECT_EQ(depth(), pageDepth);
    EXPECT_EQ(queries, (std::vector<QString>{"a", "ab", ""}));
    // The search button is back, and the next back request leaves the page.
    EXPECT_NE(barButton("Search"), nullptr);
    nav()->maybePop();
    settle();
    EXPECT_EQ(depth(), pageDepth - 1);
    // Leaving the page after search has closed reports no further query, so the count stays at
    // "a", "ab" and the one empty query.
    EXPECT_EQ(queries.size(), 3u);
}

TEST_F(ScaffoldSearchTest, TheWideBarFieldIsAtMost280WideAtTheTrailingEnd) {
    for (const auto dir : {engine::TextDirection::ltr, engine::TextDirection::rtl}) {
        SCOPED_TRACE(dir == engine::TextDirection::rtl ? "rtl" : "ltr");
        // Set before the page is built, so the bar lays out in this direction from the start.
        direction = dir;
        showSearchPage(false);
        enter();
        const engine::Rect r = rectOf(fieldElement());
        EXPECT_NEAR(r.width(), 280, 0.5);
        // The trailing end has a margin of 20. Left to right, the field runs from width - 300 to
        // width - 20; right to left, it mirrors to run from 20 to 300.
        if (dir == engine::TextDirection::ltr)
            EXPECT_NEAR(r.right(), size.width() - 20, 0.5);
        else
            EXPECT_NEAR(r.left(), 20, 0.5);
        // The covered action has left the bar once search settled.
        EXPECT_EQ(barButton("A"), nullptr);
    }
    direction = engine::TextDirection::ltr;
}

// Search on the first page is a mode of that page: the bar offers no way back and, on a
// phone, keeps the field rather than docking it as it would for a pushed page.
TEST_F(ScaffoldSearchTest, SearchOnTheFirstPageStaysInTheBarWithoutABackButton) {
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "phone" : "wide");
        Options o = withSearch([this](const QString& q) { queries.push_back(q); });
        o.actions = {action("A")};
        showHost(mobile);
        // Replacing instead of pushing keeps the history at one entry, as the assertion below
        // confirms before search is opened.
        nav()->pushReplacement(
            route(make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o)));
        settle();
        ASSERT_EQ(depth(), 1u);
        enter();
        EXPECT_TRUE(searching());
        // Both kinds of back button are ruled out, since either could stand in the leading slot.
        EXPECT_EQ(barButton("Back"), nullptr);
        EXPECT_EQ(iconButton("Back"), nullptr);
        // The back action leaves search and keeps the page.
        EXPECT_TRUE(nav()->maybePop());
        settle();
        EXPECT_FALSE(searching());
        EXPECT_EQ(depth(), 1u);
        EXPECT_NE(barButton("Search"), nullptr);
    }
}

TEST_F(ScaffoldSearchTest, CtrlFOnADockedFieldFocusesItAndSelectsItsText) {
    showSearchPage(true);
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(barButton("Search"), nullptr);
    EXPECT_FALSE(searching());
    // Goes through the controller instead of key presses, so the field holds text without having
    // been focused.
    field()->options.controller->setText("tokyo");
    settle();
    EXPECT_TRUE(tester.sendKey(Qt::Key_F, Qt::ControlModifier));
    settle();
    EXPECT_TRUE(field()->options.focusNode->hasFocus());
    // Start 0 and end 5 cover the five characters of "tokyo", so typing would replace the old
    // query.
    EXPECT_EQ(field()->options.controller->selection().start(), 0);
    EXPECT_EQ(field()->options.controller->selection().end(), 5);
    // Docked search never places the back layer.
    EXPECT_FALSE(searching());
}

TEST_F(ScaffoldSearchTest, TheDockedCancelIsHiddenAndInertUntilTheFieldIsUsed) {
    showSearchPage(true);
    const auto cancelKey =
        std::make_shared<engine::ValueKey<QString>>(QString::fromLatin1(DockedSearch::kCancelKey));
    // Climbs from the cancel button, noting the nearest opacity and stopping at the first pointer
    // barrier. The opacity therefore has to lie below that barrier; if none is met, -1 remains and
    // fails both checks. The pair is opacity, then whether presses are ignored.
    auto cancelState = [&] {
        engine::Element* e = tester.find(tester.findByKey(cancelKey));
        double opacity = -1;
        bool ignored = false;
        for (engine::Element* at = e; at; at = at->parent()) {
            if (auto* o = dynamic_cast<const engine::Opacity*>(&at->view()); o && opacity < 0)
                opacity = o->opacity;
            if (auto* i = dynamic_cast<const engine::IgnorePointer*>(&at->view())) {
                ignored = i->ignoring;
                break;
            }
        }
        return std::pair{opacity, ignored};
    };
    // The button exists before the field is used, so its key already finds it; only its opacity
    // and the barrier change later.
    auto [hiddenOpacity, hiddenInert] = cancelState();
    EXPECT_EQ(hiddenOpacity, 0);
    EXPECT_TRUE(hiddenInert);
    field()->options.focusNode->requestFocus();
    settle();
    auto [shownOpacity, shownInert] = cancelState();
    EXPECT_EQ(shownOpacity, 1);
    EXPECT_FALSE(shownInert);
    // Cancel empties the field, reports it and takes the focus away.
    type("ab");
    // This tap can land because focusing the field has lifted the pointer barrier.
    tester.tap(tester.find(tester.findByKey(cancelKey)));
    settle();
    EXPECT_TRUE(field()->options.controller->text().isEmpty());
    EXPECT_FALSE(field()->options.focusNode->hasFocus());
    EXPECT_EQ(queries.back(), QString());
    // With the focus gone and the field empty, the button is inert again.
    EXPECT_TRUE(cancelState().second);
}

// The bar's own items under search: the lead slot swells, a grouped search button narrows
// as it merges, and the search glyph fades into a blur.
TEST_F(ScaffoldSearchTest, TheLeadSlotSwellsCollapsesAndBlursItsGlyph) {
    // Finds the glyph inside the given button and returns the nearest blur above it. The climb
    // runs on past the button because a grouped button may be blurred from outside. Without a
    // filter the result is 0; without a glyph in the button it is nullopt, so a lost glyph cannot
    // pass as a sharp one.
    auto blurOf = [&](engine::Element* button) -> std::optional<double> {
        for (auto* g : tester.findByType<orlith::GlyphIcon>()) {
            bool inside = false;
            std::optional<double> sigma;
            // The glyph's own blur, or the whole grouped button's.
            for (engine::Element* at = g; at; at = at->parent()) {
                if (auto* f = dynamic_cast<const engine::ImageFiltered*>(&at->view()); f && !sigma)
                    sigma = f->filter.sigmaX;
                inside = inside || at == button;
            }
            if (inside)
                return sigma.value_or(0);
        }
        return std::nullopt;
    };
    // The box the search button takes in the bar: its clip while it narrows in a group.
    auto leadBox = [&](engine::Element* button) {
        for (engine::Element* at = button; at; at = at->parent())
            if (dynamic_cast<const engine::ClipRect*>(&at->view()))
                return rectOf(at);
        return rectOf(button);
    };
    struct Case {
        const char* name;
        bool grouped;
        double leadWidth;  // at the peak of the lift, 0.14 s into opening
    } cases[] = {
        // The lone button swells by a quarter in place.
        {"lone search button", false, 44 * 1.25},
        // Merged: the search button has no width left, the slot swells by a quarter.
        {"grouped search button", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o = withSearch([](const QString&) {});
        if (c.grouped)
            o.actions = {action("A")};
        showHost();
        push(make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o));
        engine::Element* search = barButton("Search");
        ASSERT_NE(search, nullptr);
        // Copied before the tap as the resting place and size for the comparisons during and after
        // the transition.
        const engine::Rect before = rectOf(search);
        EXPECT_EQ(blurOf(search), 0.0);
        tester.tap(search);
        // Advances to one moment in the middle of opening. Settling here would run past the peak,
        // and the button would already be gone.
        tester.pump(std::chrono::milliseconds(140));
        // Looked up again because the frame may have rebuilt the bar.
        search = barButton("Search");
        ASSERT_NE(search, nullptr);
        EXPECT_NEAR(leadBox(search).width(), c.leadWidth, 0.5);
        // A lone button grows from 44 to 55 around a fixed centre. In a group the search button
        // shrinks to nothing and its neighbour takes on the 55 instead.
        if (!c.grouped) {
            EXPECT_NEAR(rectOf(search).center().x(), before.center().x(), 0.5);
        } else {
            // The group's other button swells with the slot.
            EXPECT_NEAR(rectOf(barButton("A")).width(), 44 * 1.25, 0.5);
        }
        // The glyph is gone into a full blur.
        EXPECT_EQ(blurOf(search), 6.0);
        settle();
        EXPECT_EQ(barButton("Search"), nullptr);
        // Back out: the slot returns at its own size and the glyph sharp.
        nav()->maybePop();
        settle();
        ASSERT_NE(barButton("Search"), nullptr);
        EXPECT_NEAR(rectOf(barButton("Search")).width(), before.width(), 0.5);
        EXPECT_EQ(blurOf(barButton("Search")), 0.0);
    }
}

TEST_F(ScaffoldSearchTest, PressesOnTheLayerKeepTheFieldAndOutsidePressesLeaveSearch) {
    Options o = withSearch([this](const QString& q) { queries.push_back(q); });
    int filtered = 0;
    // Search actions are companions shown beside the field, separate from the bar's ordinary
    // actions. The counter proves that the press reached the button as well as leaving the focus
    // alone.
    o.searchActions = {action("Filter", [&] { ++filtered; })};
    showHost();
    push(make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt), "Title", o));
    enter();
    ASSERT_TRUE(searching());
    ASSERT_TRUE(field()->options.focusNode->hasFocus());
    // A companion of the field belongs to it: pressing it keeps the focus and search.
    tester.tap(barButton("Filter"));
    settle();
    EXPECT_EQ(filtered, 1);
    EXPECT_TRUE(field()->options.focusNode->hasFocus());
    EXPECT_TRUE(searching());
    // A press on the page takes the focus away; the empty field leaves search.
    tester.tapAt({size.width() / 2, size.height() / 2});
    settle();
    EXPECT_FALSE(searching());
    EXPECT_EQ(queries.back(), QString());
}

}  // namespace
}  // namespace velquin
