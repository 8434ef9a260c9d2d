/*
 * Sends raw pointer events to a PopupAnchor and checks when its menu opens, which entry runs and
 * at what moment. showPage() puts the anchor on a Navigator page, alone or inside a list, and
 * menu() supplies two entries that log their run in picked. The text "Rename" exists only in the
 * menu, so finding it means that the popup is in the tree. Hold times matter, because inside a
 * scrollable the anchor waits to see whether the press turns into a drag.
 */
#include "orlith_ui/popup_anchor.h"

#include <gtest/gtest.h>

#include "engine/navigation/navigator.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/scrolling/scrollable.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::ViewPtr;

class PopupAnchorTest : public testing::KitTest {
protected:
    void SetUp() override { KitTest::SetUp(); }

    // An anchor at the top right of a page, inside a list when `scrollable`.
    void showPage(bool scrollable, bool enabled = true, bool elevated = false) {
        engine::Navigator::Options o;
        // The flags are captured by value, because the route and its page may be built after
        // showPage() has returned.
        o.onGenerateRoute = [=, this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [=, this](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                          const engine::DoubleAnimationPtr&) -> ViewPtr {
                    ViewPtr anchor = make<engine::Align>(
                        engine::Alignment::topRight(),
                        make<PopupAnchor>(
                            [enabled](std::function<void()> open) {
                                PressRegion::Options p;
                                // Leaving onPressed unset is what makes the target disabled.
                                if (enabled) {
                                    p.onPressed = open;
                                }
                                return make<PressRegion>(
                                    p, make<engine::SizedBox>(80.0, 40.0, engine::text("Options")));
                            },
                            [this](engine::BuildContext&) { return menu(); }));
                    if (elevated) {
                        anchor = make<ElevatedSurfaceTheme>(anchor);
                    }
                    if (!scrollable) {
                        return anchor;
                    }
                    engine::SliverChildBuilderDelegate rows;
                    rows.builder = [anchor](engine::BuildContext&, int i) -> ViewPtr {
                        // The anchor sits in the second row. 30 rows of 60 make 1800 in a box 300
                        // high, so the list has plenty of room to scroll.
                        return i == 1 ? make<engine::SizedBox>(std::nullopt, 60.0, anchor)
                                      : make<engine::SizedBox>(std::nullopt, 60.0);
                    };
                    rows.childCount = 30;
                    engine::ScrollViewOptions so;
                    so.controller = scroll;
                    return make<engine::ListView>(rows, std::nullopt, std::nullopt, so);
                },
                s);
        };
        // The subtree's key is made from `elevated`. A pump with the other value therefore
        // replaces the Navigator, and the page is generated again with the new flag.
        show(make<UiLocalizationsScope>(
            std::make_shared<test_support::EnglishTexts>(),
            make<engine::SizedBox>(400.0, 300.0,
                                   make<engine::KeyedSubtree>(make<engine::Navigator>(o),
                                                              engine::valueKey(elevated)))));
    }
    ViewPtr menu() {
        PopupMenuItem share;
        share.label = "Share";
        // shown() is evaluated when the entry runs, not when the menu is built, so the log tells
        // whether the popup was still in the tree at that moment.
        share.onPressed = [this] { picked.push_back({"Share", shown("Rename")}); };
        PopupMenuItem rename;
        rename.label = "Rename";
        rename.onPressed = [this] { picked.push_back({"Rename", shown("Rename")}); };
        return make<PopupMenu>(
            std::vector<PopupMenuItemPtr>{PopupMenuItem::make(share), PopupMenuItem::make(rename)});
    }
    bool shown(const QString& text) { return !tester.findByText(text).empty(); }
    Offset anchorCenter() { return centerOf(tester.findByText("Options")[0]); }

    struct Pick {
        QString label;
        bool popupShownWhenRun;
        // Lets a test compare the whole log with an expected vector, which checks order and count
        // too.
        bool operator==(const Pick&) const = default;
    };
    std::vector<Pick> picked;
    engine::ScrollControllerPtr scroll = std::make_shared<engine::ScrollController>();
};

TEST_F(PopupAnchorTest, APressOpensThePopupOnlyWhenAdmitted) {
    struct Case {
        const char* name;
        bool scrollable, enabled = true;
        int buttons = engine::kPrimaryButton;
        int holdMs = 0;              // before the move or release
        std::optional<double> move;  // upward drag before release
        bool openBeforeRelease, openAfterRelease;
    };
    // The cases lie on both sides of the 100 ms wait. Held for 60 ms the menu is still closed and
    // opens on release, as for a tap. Held for 120 ms it opens under the finger. A drag that
    // starts after 30 ms goes to the list, and the menu stays closed even after release.
    const Case cases[] = {
        {"outside a scrollable: at once", false, true, engine::kPrimaryButton, 50, {}, true, true},
        {"inside a scrollable: not before 100 ms",
         true,
         true,
         engine::kPrimaryButton,
         60,
         {},
         false,
         true},
        {"inside a scrollable: after 100 ms",
         true,
         true,
         engine::kPrimaryButton,
         120,
         {},
         true,
         true},
        {"inside a scrollable: an early drag scrolls instead", true, true, engine::kPrimaryButton,
         30, 40, false, false},
        {"a secondary button", false, true, engine::kSecondaryButton, 16, {}, false, false},
        {"a disabled target", false, false, engine::kPrimaryButton, 16, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the tree, so that a popup left open or a scrolled list from the last case is
        // gone.
        tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
        showPage(c.scrollable, c.enabled);
        const Offset start = anchorCenter();
        const int p = tester.pointerDown(start, c.buttons);
        Offset end = start;
        if (c.move) {
            pumpMs(c.holdMs);
            for (int step = 1; step <= 4; ++step) {
                // Moves up in quarters: for 40 this is 10, 20, 30 and 40, each followed by a
                // frame, as in a real drag.
                end = start - Offset(0, *c.move * step / 4);
                tester.pointerMove(p, end);
                pumpMs(16);
            }
        } else {
            pumpMs(c.holdMs);
        }
        EXPECT_EQ(shown("Rename"), c.openBeforeRelease);
        tester.pointerUp(p, end);
        tester.pumpAndSettle();
        EXPECT_EQ(shown("Rename"), c.openAfterRelease);
        EXPECT_TRUE(picked.empty()) << "the opening release picked an entry";
        if (c.move) {
            // A closed menu alone could mean a lost press. The offset shows that the list received
            // the drag.
            EXPECT_GT(scroll->offset(), 0);
        }
    }
}

TEST_F(PopupAnchorTest, APressSlidesOntoAnEntryAndItRunsOnceThePopupIsGone) {
    // Inside a scrollable the popup opens after the navigator has seen the press, so the
    // press goes on only because the anchor takes it out of the navigator's hands.
    for (const bool scrollable : {false, true}) {
        SCOPED_TRACE(scrollable ? "inside a scrollable" : "at once");
        picked.clear();
        showPage(scrollable);
        const int p = tester.pointerDown(anchorCenter());
        // 150 ms is past the wait inside a scrollable, so one hold time serves both passes.
        pumpMs(150);
        tester.pumpAndSettle();
        ASSERT_TRUE(shown("Rename"));
        const Offset target = centerOf(tester.findByText("Rename")[0]);
        for (int step = 1; step <= 4; ++step) {
            // The finger travels in a straight line from anchor to entry in four steps, without
            // being lifted.
            tester.pointerMove(p, anchorCenter() + (target - anchorCenter()) * (step / 4.0));
            pumpMs(16);
        }
        tester.pointerUp(p, target);
        // Looked at before any further frame: the release has chosen the entry, but its callback
        // must wait for the popup to close.
        EXPECT_TRUE(picked.empty()) << "ran before the popup had closed";
        tester.pumpAndSettle();
        // The false says that "Rename" could no longer be found when the callback ran.
        EXPECT_EQ(picked, (std::vector<Pick>{{"Rename", false}}));
        EXPECT_FALSE(shown("Rename"));
        // Removes the page, so the next pass gets a new Navigator and its own list setting.
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(PopupAnchorTest, ATapLeavesTheMenuOpenAndASecondPressOpensNoSecondPopup) {
    showPage(false);
    tester.tapAt(anchorCenter());
    tester.pumpAndSettle();
    // Pressing and releasing on the anchor without sliding picks nothing and leaves the menu up
    // for a second tap.
    ASSERT_TRUE(shown("Rename"));
    EXPECT_TRUE(picked.empty());
    // The anchor is under the popup; the route it opened is still the one shown.
    tester.tapAt(centerOf(tester.findByText("Share")[0]));
    tester.pumpAndSettle();
    // Exactly one record: the tap on the entry ran it once and opened nothing behind it.
    EXPECT_EQ(picked, (std::vector<Pick>{{"Share", false}}));
    EXPECT_FALSE(shown("Rename"));
    // Once it is gone the anchor opens again.
    tester.tapAt(anchorCenter());
    tester.pumpAndSettle();
    EXPECT_TRUE(shown("Rename"));
}

TEST_F(PopupAnchorTest, APopupOpenedFromAnElevatedSurfaceIsElevatedToo) {
    for (bool elevated : {false, true}) {
        SCOPED_TRACE(elevated);
        showPage(false, true, elevated);
        tester.tapAt(anchorCenter());
        tester.pumpAndSettle();
        engine::Element* menu = tester.find(tester.findByType<PopupMenu>());
        ASSERT_TRUE(menu);
        // The popup lives in a route of its own and not below the anchor, so it is elevated only
        // if the anchor passes the surface state on.
        EXPECT_EQ(ElevatedSurfaceTheme::isIn(*menu), elevated);
        // Far from the anchor at the top right, so the tap misses the menu and dismisses it.
        tester.tapAt(Offset(10, 290));
        tester.pumpAndSettle();
        // Stops the test if the menu is still up, as the next pass has to begin with it closed.
        ASSERT_FALSE(shown("Rename"));
    }
}

}  // namespace
}  // namespace orlith
