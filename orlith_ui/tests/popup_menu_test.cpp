/*
 * Checks the popup menu from its pure width and rectangle calculations up to menus pushed as
 * routes over a blank page, with submenus and glass. The route tests share one fixture whose page
 * builder stores the context that open() later uses to find the navigator, so the page must be
 * built before a menu is pushed. Entries made with picks() append their label to a shared list;
 * tests send pointer events, advance frames, then read that list, the texts found in the tree and
 * the cards' render objects. A test that opens several menus has to get rid of one before the
 * next, since open() doesn't remove it.
 */
#include "orlith_ui/popup_menu.h"

#include <gtest/gtest.h>

#include "engine/navigation/navigator.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/popup.h"
#include "orlith_ui/popup_morph.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::ViewPtr;

TEST(PopupMenuTest, SubmenuWidthsFollowTheOpeningRow) {
    struct Case {
        double row, parentMin;
        PopupMenu::WidthRange expected;
    };
    const Case cases[] = {
        {200, 160, {200, 224, 280}},
        {260, 160, {260, 291.2, 291.2}},  // the minimum already exceeds 280
        {120, 160, {160, 179.2, 280}},    // never narrower than the parent's minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const PopupMenu::WidthRange w = PopupMenu::submenuWidths(c.row, c.parentMin);
        EXPECT_DOUBLE_EQ(w.from, c.expected.from);
        EXPECT_DOUBLE_EQ(w.min, c.expected.min);
        EXPECT_DOUBLE_EQ(w.max, c.expected.max);
    }
    // The same 346 is measured on a real card with 14 entries in the scrolling test below.
    EXPECT_DOUBLE_EQ(PopupMenu::maxRootHeight(1), 346);
}

// At progress 0 the card covers its row, inset by 8 on the left and right: with origin {44, 60}
// and a width of 200 it spans x from 8 to 192 and y from 60 to 60 + 44 = 104. At progress 1 it has
// its full size. Without an origin there is no row to grow from, so a progress of 0.3 already
// gives the full rectangle and the radius of 24.
TEST(PopupMenuTest, ACardGrowsOutOfItsRow) {
    const PopupMenuCard::Origin row{44, 60};
    EXPECT_EQ(PopupMenuCard::rectOf({200, 300}, 0, row), Rect(Offset(8, 60), Offset(192, 104)));
    EXPECT_EQ(PopupMenuCard::radiusOf(0, row), 16);
    EXPECT_EQ(PopupMenuCard::rectOf({200, 300}, 1, row), Rect(Offset(0, 0), Offset(200, 300)));
    EXPECT_EQ(PopupMenuCard::rectOf({200, 300}, 0.3, std::nullopt),
              Rect(Offset(0, 0), Offset(200, 300)));
    EXPECT_EQ(PopupMenuCard::radiusOf(0.3, std::nullopt), 24);
}

class PopupMenuRouteTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        tester.setSize({600, 600});
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    // Building the page is what fills `page`; open() dereferences it without a
                    // check.
                    page = &c;
                    return make<engine::SizedBox>(600.0, 600.0);
                },
                s);
        };
        // `glass` is read once, here, so a derived fixture has to set it before it calls this
        // SetUp().
        show(make<LiquidGlassScope>(
            glass, std::nullopt, make<engine::SizedBox>(600.0, 600.0, make<engine::Navigator>(o))));
    }
    bool glass = false;

    // An entry left without onPressed is a disabled one: releasing on it picks nothing and leaves
    // the menu open.
    PopupMenuItemPtr entry(QString label, std::function<void()> onPressed = {}) {
        PopupMenuItem item;
        item.label = std::move(label);
        item.onPressed = std::move(onPressed);
        return PopupMenuItem::make(std::move(item));
    }
    std::function<void()> picks(QString label) {
        return [this, label] { picked.push_back(label); };
    }

    // Settles before it returns, so positions read afterwards are final; a test that looks at the
    // opening itself has to push its own route. The builder holds its own copy of the items, so a
    // rebuild gets the same entries. The route is kept in the fixture because tests dismiss it
    // directly.
    void open(std::vector<PopupMenuItemPtr> items) {
        route = std::make_shared<AnchoredPopupRoute>(
            [] { return std::optional<Rect>(Rect(Offset(400, 40), Offset(480, 80))); }, "Close",
            [items](engine::BuildContext&) -> ViewPtr { return make<PopupMenu>(items); },
            PopupPlacement::overAnchorEnd, AnchoredPopupRoute::Options{});
        engine::Navigator::of(*page)->push(route);
        tester.pumpAndSettle();
    }
    bool shown(const QString& text) { return !tester.findByText(text).empty(); }
    // Takes the last match, which matters when an open submenu repeats its row's label as a
    // header. The text must be present, as back() on an empty result is undefined; tests check
    // shown() first where that is in doubt.
    Offset at(const QString& text) { return centerOf(tester.findByText(text).back()); }
    std::vector<RenderPopupMenuCard*> cards() {
        std::vector<RenderPopupMenuCard*> out;
        for (engine::Element* e : tester.findByType<PopupMenuCard>()) {
            out.push_back(box<RenderPopupMenuCard>(e));
        }
        return out;
    }
    // Empty both when no semantics node has the label and when the node carries no checked state,
    // so a comparison with true or false also proves that the node exists.
    std::optional<bool> checkedOf(const QString& label) {
        const engine::SemanticsNode* n = tester.semantics()->findByLabel(label);
        return n ? n->config.isChecked : std::nullopt;
    }

    engine::BuildContext* page = nullptr;
    std::shared_ptr<AnchoredPopupRoute> route;
    std::vector<QString> picked;
};

TEST_F(PopupMenuRouteTest, APressSlidesOntoAnEntryAndPicksItOnRelease) {
    struct Case {
        const char* name;
        const char* releaseOn;  // none: below the menu
        std::vector<QString> picked;
        bool stillOpen;
    };
    const Case cases[] = {
        {"a plain entry", "Rename", {"Rename"}, false},
        {"a disabled entry", "Disabled", {}, true},
        {"outside every row", nullptr, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picked.clear();
        open({entry("Share", picks("Share")), entry("Rename", picks("Rename")), entry("Disabled")});
        const int p = tester.pointerDown(at("Share"));
        pumpMs(16);
        // The point (20, 580) is left of the card, whose right edge lines up with the anchor's at
        // x = 480, and far below its rows.
        const Offset target = c.releaseOn ? at(c.releaseOn) : Offset(20, 580);
        // Moving by way of the midpoint makes this a slide with the pointer held down, not a jump
        // from one row to the other.
        tester.pointerMove(p, (at("Share") + target) / 2);
        tester.pointerMove(p, target);
        pumpMs(16);
        tester.pointerUp(p, target);
        tester.pumpAndSettle();
        // The press began on "Share", yet that label must not turn up in the list: the row under
        // the release decides, not the row under the press.
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(shown("Share"), c.stillOpen);
        // A menu that stayed open has to go before the next case, or its rows would still be in
        // the tree when at() and shown() look up the same labels.
        if (c.stillOpen) {
            route->handleDismiss();
            tester.pumpAndSettle();
        }
    }
}

TEST_F(PopupMenuRouteTest, TheRootCardScrollsBeyondItsCapAndShowsTheCheckedEntry) {
    std::vector<PopupMenuItemPtr> items;
    for (int i = 0; i < 14; ++i) {
        PopupMenuItem item;
        item.label = QString("Server %1").arg(i);
        item.onPressed = [] {};
        // Each entry gets a checked state, true for number 7 and false for the others, so one
        // entry decides where the card opens.
        item.checked = i == 7;
        items.push_back(PopupMenuItem::make(std::move(item)));
    }
    open(items);
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_DOUBLE_EQ(cards()[0]->size().height(), 346);
    const Rect card = tester.globalRect(tester.findByType<PopupMenuCard>()[0]);
    const Offset checked = at("Server 7");
    EXPECT_TRUE(card.contains(checked)) << checked.y();
    // With a height of 346 the checked row is expected about 346 * 6 / 13 = 160 below the card's
    // top, give or take 30. It therefore opens near the middle and not merely somewhere in view.
    EXPECT_NEAR(checked.y() - card.top(), card.height() * 6 / 13, 30);

    // A drag scrolls the card as the wheel does, and picks nothing.
    const double before = at("Server 7").y();
    const int p = tester.pointerDown(checked);
    // Eight moves of 10 pixels drag upwards by 80 in all; the label has to follow by more than 40,
    // so up to half of the distance may be lost before the scroll takes hold.
    for (int i = 1; i <= 8; ++i) {
        tester.pointerMove(p, checked - Offset(0, 10 * i));
        pumpMs(16);
    }
    tester.pointerUp(p, checked - Offset(0, 80));
    tester.pumpAndSettle();
    EXPECT_TRUE(shown("Server 7"));
    EXPECT_LT(at("Server 7").y(), before - 40);
    EXPECT_TRUE(picked.empty());
}

// A row cut by the card's edge fades out, and only the edge beyond which rows lie does.
TEST_F(PopupMenuRouteTest, TheEdgeWithMoreRowsBeyondItFadesOut) {
    std::vector<PopupMenuItemPtr> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(entry(QString("Server %1").arg(i), [] {}));
    }
    open(items);
    const Rect card = tester.globalRect(tester.findByType<PopupMenuCard>()[0]);
    // The darkest pixel of a label within the card: its text's strength.
    auto inkOf = [&](const QString& label) {
        const QImage frame = tester.render();
        // The label is looked up on each call because scrolling moves it, while the card stays
        // where it is. Cutting its rectangle to the card keeps pixels outside the card out of the
        // result. Lower values mean stronger ink, and 255 is the result when there is nothing to
        // examine.
        const Rect r = tester.globalRect(tester.findByText(label).back()).intersected(card);
        int darkest = 255;
        for (int y = int(r.top()); y < int(r.bottom()); ++y) {
            for (int x = int(r.left()); x < int(r.right()); ++x) {
                darkest = std::min(darkest, qGray(frame.pixel(x, y)));
            }
        }
        return darkest;
    };
    // "Server 3" lies away from both edges and serves as full strength. A faded label must be more
    // than 40 grey levels lighter than it, an unfaded one less than 20, which leaves a gap between
    // the two verdicts.
    const int whole = inkOf("Server 3");
    EXPECT_GT(inkOf("Server 7"), whole + 40);  // the half row at the bottom edge
    EXPECT_LT(inkOf("Server 0"), whole + 20);  // nothing above: no fade at the top

    // The scroll runs to the end of the list, which swaps the roles of the edges: rows now lie
    // beyond the top and none beyond the bottom.
    tester.scroll(card.center(), Offset(0, 400));
    tester.pumpAndSettle();
    EXPECT_LT(inkOf("Server 9"), whole + 20);  // the end: no fade at the bottom
    EXPECT_GT(inkOf("Server 2"), whole + 40);
}

// Entries of every kind whose first 32 make a menu that builds all its rows; more entries
// make one that builds only those in view.
std::vector<PopupMenuItemPtr> mixedEntries(int count, std::vector<QString>* picked) {
    // The different moduli mix the kinds so that row heights vary. Details come at 1, 4, 7 and so
    // on, short at 1 and 7, long at 4 and 10; sections start at 5, 14 and 23, titled for odd
    // numbers and untitled for 14; 6, 13, 20 and 27 are disabled. Entry 20 is thus both checked
    // and disabled. Since an entry depends on its index alone, a longer list begins with the same
    // 32 entries as a shorter one.
    std::vector<PopupMenuItemPtr> items;
    for (int i = 0; i < count; ++i) {
        PopupMenuItem item;
        item.label = i == 3 ? QString("A label long enough to widen the card to its cap")
                            : QString("Server %1").arg(i);
        if (i % 3 == 1) {
            item.detail = i % 6 == 1 ? QString("Tokyo · 38 ms")
                                     : QString(
                                           "A detail that runs long enough to wrap onto a "
                                           "second line and then be cut short");
        }
        if (i % 9 == 5) {
            item.section =
                PopupMenuSection{i % 2 ? std::optional<QString>("Region") : std::nullopt};
        }
        if (i % 7 != 6) {
            // The label is copied into the callback before the item is moved away; `picked` stays
            // a plain pointer and must outlive the entries.
            item.onPressed = [picked, label = item.label] { picked->push_back(label); };
        }
        item.checked = i == 20 ? std::optional<bool>(true) : std::nullopt;
        items.push_back(PopupMenuItem::make(std::move(item)));
    }
    return items;
}

TEST_F(PopupMenuRouteTest, ALongMenuBuildsTheRowsInViewAndLaysOutAsIfAllWereThere) {
    // Where each shown entry sits in its card, at each of these scroll steps.
    auto layoutOf = [&](int count) {
        open(mixedEntries(count, &picked));
        std::vector<std::vector<std::pair<QString, Rect>>> steps;
        const Rect card = tester.globalRect(tester.findByType<PopupMenuCard>()[0]);
        steps.push_back({{"card", card}});
        // The scrolls add up. The zero step records where the menu opened, -5000 goes back to the
        // top whatever that was, and the last two then reach offsets of 300 and 700.
        for (double delta : {0.0, -5000.0, 300.0, 400.0}) {
            tester.scroll(card.center(), Offset(0, delta));
            tester.pump();
            std::vector<std::pair<QString, Rect>> rows;
            for (int i = 0; i < 32; ++i) {
                const QString label =
                    i == 3 ? QString("A label long enough to widen the card to its cap")
                           : QString("Server %1").arg(i);
                for (engine::Element* e : tester.findByText(label)) {
                    const Rect r = tester.globalRect(e);
                    // The menu that builds all its rows also has rows outside the card, which the
                    // lazy one may not have built, so just the rows touching the card can be
                    // compared. Positions are taken relative to the card's corner.
                    if (r.intersects(card)) {
                        rows.emplace_back(label, r.translated(-card.topLeft()));
                    }
                }
            }
            steps.push_back(rows);
        }
        route->handleDismiss();
        tester.pumpAndSettle();
        return steps;
    };
    // Both menus share their first 32 entries, and layoutOf() searches for these alone, in index
    // order, so the recorded rows can be compared directly.
    const auto all = layoutOf(32);
    const auto lazy = layoutOf(200);
    ASSERT_EQ(all.size(), lazy.size());
    EXPECT_EQ(all[0][0].second.size(), lazy[0][0].second.size()) << "card size";
    EXPECT_EQ(all[0][0].second.width(), 280);
    for (size_t step = 1; step < all.size(); ++step) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(all[step].empty());
        EXPECT_EQ(all[step], lazy[step]);
    }

    open(mixedEntries(200, &picked));
    EXPECT_LT(tester.findByType<PressRegion>().size(), 20u) << "rows out of view were built";
    // Far down the list, a row built by the scroll takes a press.
    const Rect card = tester.globalRect(tester.findByType<PopupMenuCard>()[0]);
    // 50000 is far past the end, so the list stops with its last rows in view. Entry 197 is one of
    // them and is enabled, since 197 % 7 is 1 and not 6.
    tester.scroll(card.center(), Offset(0, 50000));
    tester.pump();
    ASSERT_TRUE(shown("Server 197"));
    picked.clear();
    tester.tapAt(at("Server 197"));
    tester.pumpAndSettle();
    EXPECT_EQ(picked, std::vector<QString>{"Server 197"});
}

TEST_F(PopupMenuRouteTest, TogglesFlipTheirCheckAndKeepTheMenuOpen) {
    int runs = 0;
    PopupMenuItem wifi;
    wifi.label = "Wi-Fi";
    wifi.checked = true;
    wifi.toggles = true;
    // The callback merely counts and doesn't touch `checked`, so the flips seen below come from
    // the menu's own state. Two taps take the check from true to false and back, and each must run
    // the callback once.
    wifi.onPressed = [&] { ++runs; };
    open({PopupMenuItem::make(wifi), entry("Other", picks("Other"))});
    EXPECT_EQ(checkedOf("Wi-Fi"), true);
    for (bool expected : {false, true}) {
        tester.tapAt(at("Wi-Fi"));
        tester.pumpAndSettle();
        EXPECT_EQ(checkedOf("Wi-Fi"), expected);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(shown("Other"));
}

class PopupGlassTest : public PopupMenuRouteTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp(), which builds the glass scope from this value.
        glass = true;
        PopupMenuRouteTest::SetUp();
    }
};

TEST_F(PopupGlassTest, TheDropIsGlassWhileItOpensAndTheCardOnceItHasOpened) {
    route = std::make_shared<AnchoredPopupRoute>(
        [] { return std::optional<Rect>(Rect(Offset(400, 40), Offset(480, 80))); }, "Close",
        [this](engine::BuildContext&) -> ViewPtr {
            return make<PopupMenu>(std::vector<PopupMenuItemPtr>{entry("Share", picks("Share"))});
        },
        PopupPlacement::overAnchorEnd, AnchoredPopupRoute::Options{});
    // Pushed by hand because open() would settle and skip the opening, during which the glass
    // belongs to the drop. 100 ms later the animation is still running.
    engine::Navigator::of(*page)->push(route);
    auto morph = [&] { return box<RenderPopupMorph>(tester.findByType<PopupMorph>()[0]); };
    // A pane may be absent, and an existing one may have no layer; both count as not being glass.
    auto glassOf = [](const LiquidGlassPane* pane) { return pane && pane->layer(); };
    tester.pump();
    pumpMs(100);
    tester.render();
    EXPECT_TRUE(glassOf(morph()->pane())) << "the opening drop";
    EXPECT_FALSE(glassOf(cards()[0]->pane())) << "the card under the drop";
    tester.pumpAndSettle();
    // The glass has changed hands: the two pairs of checks demand one glass surface at a time, the
    // drop before and the card after.
    tester.render();
    EXPECT_FALSE(glassOf(morph()->pane())) << "the open popup";
    EXPECT_TRUE(glassOf(cards()[0]->pane())) << "the open card";
}

class PopupSubmenuTest : public PopupMenuRouteTest {
protected:
    // "Protocol" has children and no callback of its own, so pressing it opens a submenu. The
    // second child's label differs from the text it would add to the list.
    void openNested() {
        PopupMenuItem more;
        more.label = "Protocol";
        more.children = {entry("Automatic", picks("Automatic")),
                         entry("WireGuard long name", picks("WireGuard"))};
        open({entry("Share", picks("Share")), PopupMenuItem::make(more)});
    }
};

TEST_F(PopupSubmenuTest, HoldingAnEntryOpensItsSubmenuAndTheReleaseKeepsIt) {
    openNested();
    const int p = tester.pointerDown(at("Protocol"));
    // 390 ms of holding must not open the submenu and 410 ms must, which pins the hold time
    // between the two.
    pumpMs(390);
    EXPECT_FALSE(shown("Automatic"));
    pumpMs(20);
    tester.pumpAndSettle();
    EXPECT_TRUE(shown("Automatic"));
    // The position is looked up again, as the open submenu now shows the label in its header. The
    // release of the hold that opened the submenu must not count as a tap on that header.
    tester.pointerUp(p, at("Protocol"));
    tester.pumpAndSettle();
    EXPECT_TRUE(shown("Automatic")) << "the release over the new header folded it";
    // Holding the header folds the submenu again.
    const int q = tester.pointerDown(at("Protocol"));
    pumpMs(410);
    tester.pumpAndSettle();
    tester.pointerUp(q, at("Protocol"));
    tester.pumpAndSettle();
    EXPECT_FALSE(shown("Automatic"));
    EXPECT_TRUE(shown("Share"));
    EXPECT_TRUE(picked.empty());
}

TEST_F(PopupSubmenuTest, ASubmenuStartsAtItsRowsWidthAndSettlesWithinItsRange) {
    openNested();
    const double rootWidth = cards()[0]->size().width();
    tester.tapAt(at("Protocol"));
    // After a single frame the submenu is in the tree but has barely grown, hence the tolerance of
    // 1. cards() lists the root first and the submenu second.
    pumpMs(16);
    ASSERT_EQ(cards().size(), 2u);
    EXPECT_NEAR(cards()[1]->size().width(), std::max(rootWidth, 160.0), 1.0);
    tester.pumpAndSettle();
    // The range follows from the root card's width: a width of 200 would allow 224 to 280. The
    // 0.01 below absorbs rounding.
    const PopupMenu::WidthRange w = PopupMenu::submenuWidths(rootWidth, 160);
    EXPECT_GE(cards()[1]->size().width(), w.min - 0.01);
    EXPECT_LE(cards()[1]->size().width(), w.max + 0.01);
    // Picking a submenu entry closes the popup and runs it.
    tester.tapAt(at("Automatic"));
    tester.pumpAndSettle();
    EXPECT_EQ(picked, std::vector<QString>{"Automatic"});
    EXPECT_FALSE(shown("Share"));
}

// Each way back undoes one level. The first back or tap folds the submenu and leaves the root menu
// open, and a second back closes that one, so the next case starts without a menu.
TEST_F(PopupSubmenuTest, BackAndTapsOnTheParentFoldBeforeTheMenuCloses) {
    struct Case {
        const char* name;
        bool back;  // else a tap on the covered parent
    };
    for (const Case& c : {Case{"back", true}, Case{"tap on the parent", false}}) {
        SCOPED_TRACE(c.name);
        openNested();
        tester.tapAt(at("Protocol"));
        tester.pumpAndSettle();
        ASSERT_TRUE(shown("Automatic"));
        if (c.back) {
            engine::Navigator::of(*page)->maybePop();
        } else {
            tester.tapAt(at("Share"));
        }
        tester.pumpAndSettle();
        EXPECT_FALSE(shown("Automatic"));
        EXPECT_TRUE(shown("Share"));
        EXPECT_TRUE(picked.empty()) << "the tap reached the parent's row";
        engine::Navigator::of(*page)->maybePop();
        tester.pumpAndSettle();
        EXPECT_FALSE(shown("Share"));
    }
}

}  // namespace
}  // namespace orlith
