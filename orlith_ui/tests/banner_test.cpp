#include "orlith_ui/banner.h"

#include <gtest/gtest.h>

#include "orlith_ui/surface.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using std::chrono::milliseconds;

class BannerTest : public testing::KitTest {
protected:
    BannerHostState& host(bool stacked = false, engine::Size size = {400, 300}) {
        tester.setSize(size);
        show(make<BannerHost>(stacked, 0, make<engine::SizedBox>(size.width(), size.height())));
        auto* e = tester.find(tester.findByType<BannerHost>());
        return *BannerHost::maybeOf(*e);
    }
    // The texts on screen and not leaving, newest first.
    static std::vector<QString> shown(const BannerHostState& h) {
        std::vector<QString> out;
        for (const BannerEntry& e : h.entries()) {
            if (e.shown) {
                out.push_back(e.message.text);
            }
        }
        return out;
    }
    static std::vector<QString> queued(const BannerHostState& h) {
        std::vector<QString> out;
        for (const BannerMessage& m : h.queue()) {
            out.push_back(m.text);
        }
        return out;
    }
    void settle() { tester.pumpAndSettle(); }
    void at(int ms) {
        tester.pump(milliseconds(ms - now_));
        now_ = ms;
    }
    int now_ = 0;
};

using Texts = std::vector<QString>;

TEST_F(BannerTest, EmptyTextsAreIgnoredAndRepeatsMerge) {
    BannerHostState& h = host(true);
    h.show("", BannerLevel::error);
    EXPECT_TRUE(h.entries().empty());
    h.show("A", BannerLevel::info);
    EXPECT_EQ(h.entries()[0].message.id, 0);  // the empty text took no id
    h.show("B", BannerLevel::info);
    at(2500);
    bool tapped = false;
    h.show("A", BannerLevel::info, [&] { tapped = true; });
    // Same place and id, the new tap action, timers from zero (6 s now, with the action).
    EXPECT_EQ(shown(h), (Texts{"B", "A"}));
    EXPECT_EQ(h.entries()[1].message.id, 0);
    EXPECT_TRUE(h.entries()[1].message.onTap);
    h.show("A", BannerLevel::warning);  // another level: a banner of its own
    EXPECT_EQ(shown(h), (Texts{"A", "B", "A"}));
    at(3400);
    EXPECT_EQ(shown(h), (Texts{"A", "A"}));  // B's 3 s are up
    at(8400);
    EXPECT_EQ(shown(h), (Texts{"A"}));  // the merged A's 6 s from 2500 are up
    EXPECT_FALSE(tapped);
}

TEST_F(BannerTest, TheQueueDropsRepeatsAndTrimsToEight) {
    struct Case {
        const char* name;
        std::vector<BannerLevel> waiting;  // nine, the last one shown last
        Texts kept;
    };
    using L = BannerLevel;
    const L i = L::info, e = L::error;
    const Case cases[] = {
        {"the oldest non-error goes",
         {e, i, i, i, i, i, i, i, i},
         {"1", "3", "4", "5", "6", "7", "8", "9"}},
        {"the new one goes behind errors",
         {e, e, e, e, e, e, e, e, i},
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"all errors: the oldest goes",
         {e, e, e, e, e, e, e, e, e},
         {"2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerHostState& h = host(false);
        h.show("shown", BannerLevel::info);
        for (size_t n = 0; n < c.waiting.size(); ++n) {
            h.show(QString::number(n + 1), c.waiting[n]);
        }
        EXPECT_EQ(queued(h), c.kept);
        tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
    }
    BannerHostState& h = host(false);
    h.show("shown", BannerLevel::info);
    h.show("B", BannerLevel::info);
    h.show("B", BannerLevel::info, [] {});  // a repeat of a waiting one, tap or not
    EXPECT_EQ(queued(h), (Texts{"B"}));
}

TEST_F(BannerTest, SingleModeWaitsForTheExitAndErrorsGoFirst) {
    BannerHostState& h = host(false);
    h.show("A", BannerLevel::warning);
    h.show("B", BannerLevel::info);
    h.show("C", BannerLevel::error);
    // Something waits: A is cut to 3150 ms, then C comes once A has left (170 ms).
    at(3100);
    EXPECT_EQ(shown(h), (Texts{"A"}));
    at(3200);
    EXPECT_EQ(shown(h), Texts{});
    EXPECT_EQ(h.entries().size(), 1u);  // still leaving
    at(3400);
    EXPECT_EQ(shown(h), (Texts{"C"}));
    EXPECT_EQ(queued(h), (Texts{"B"}));
    // C has no action either, so with B waiting it too is cut to 3150 ms.
    at(6400);
    EXPECT_EQ(shown(h), (Texts{"C"}));
    at(6900);
    EXPECT_EQ(shown(h), (Texts{"B"}));
}

TEST_F(BannerTest, StackedModeEvictsTheOldestAfterItsMinimumTime) {
    for (bool withAction : {false, true}) {
        SCOPED_TRACE(withAction ? "the oldest has an action" : "plain");
        now_ = 0;
        BannerHostState& h = host(true);
        h.show("W1", BannerLevel::warning, withAction ? std::function<void()>([] {}) : nullptr);
        h.show("W2", BannerLevel::warning);
        h.show("W3", BannerLevel::warning);
        at(1000);
        h.show("W4", BannerLevel::warning);
        EXPECT_EQ(queued(h), (Texts{"W4"}));
        at(3100);
        EXPECT_EQ(shown(h), (Texts{"W3", "W2", "W1"}));
        at(3200);
        if (!withAction) {
            // W4 comes in at the top while W1 still plays its exit.
            EXPECT_EQ(shown(h), (Texts{"W4", "W3", "W2"}));
            EXPECT_EQ(h.entries().size(), 4u);
        } else {
            // W1 keeps its 6 s; W2 has no action but is not the oldest.
            EXPECT_EQ(shown(h), (Texts{"W3", "W2", "W1"}));
            at(5100);
            EXPECT_EQ(shown(h), (Texts{"W4", "W1"}));  // W2 and W3 left after 5 s
        }
        tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
    }
}

TEST_F(BannerTest, DisplayTimesDependOnLevelAndAction) {
    struct Case {
        BannerLevel level;
        bool action;
        int millis;
    };
    const Case cases[] = {{BannerLevel::info, false, 3000},    {BannerLevel::success, false, 3000},
                          {BannerLevel::warning, false, 5000}, {BannerLevel::error, false, 6000},
                          {BannerLevel::info, true, 6000},     {BannerLevel::error, true, 6000}};
    for (const Case& c : cases) {
        BannerMessage m{0, "x", c.level, c.action ? std::function<void()>([] {}) : nullptr};
        EXPECT_EQ(m.duration(), engine::fromMillis(c.millis)) << int(c.level) << c.action;
    }
    BannerHostState& h = host(false);
    h.show("tap me", BannerLevel::info, [] {});
    at(5900);
    EXPECT_EQ(shown(h), (Texts{"tap me"}));
    at(6100);
    EXPECT_EQ(shown(h), Texts{});
}

TEST_F(BannerTest, BannersAreCentredAndAtMost556Wide) {
    const std::pair<double, double> cases[] = {{300, 284}, {1000, 556}, {10, 0}};
    for (const auto& [window, width] : cases) {
        for (bool stacked : {false, true}) {
            BannerHostState& h = host(stacked, {window, 300});
            h.show("Hello", BannerLevel::info);
            settle();
            const engine::Rect card = tester.globalRect(one<Surface>());
            EXPECT_DOUBLE_EQ(card.width(), width) << window;
            EXPECT_DOUBLE_EQ(card.left(), (window - width) / 2) << window;
            EXPECT_DOUBLE_EQ(card.top(), 8) << window;
            tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
        }
    }
}

TEST_F(BannerTest, ATapRunsTheActionAfterDismissing) {
    BannerHostState& h = host(true);
    std::vector<bool> shownWhenTapped;
    h.show("Plain", BannerLevel::info);
    h.show("Act", BannerLevel::success, [&] { shownWhenTapped.push_back(h.entries()[0].shown); });
    settle();
    tester.tap(tester.findByText("Plain")[0]);
    EXPECT_EQ(shown(h), (Texts{"Act", "Plain"}));  // no action: taps do nothing
    tester.tap(tester.findByText("Act")[0]);
    EXPECT_EQ(shownWhenTapped, std::vector<bool>{false});
    settle();
    EXPECT_EQ(h.entries().size(), 1u);
    h.remove(12345);  // unknown ids change nothing
    h.dismiss(12345);
    EXPECT_EQ(shown(h), (Texts{"Plain"}));
}

TEST_F(BannerTest, DraggingPausesTheHostAndFlingsDismiss) {
    BannerHostState& h = host(true);
    h.show("Held", BannerLevel::info);
    h.show("Other", BannerLevel::info);
    settle();
    now_ = 0;
    tester.pump(milliseconds(1000));
    const Offset start = centerOf(tester.findByText("Held")[0]);
    const int p = tester.pointerDown(start);
    tester.pump(milliseconds(16));
    tester.pointerMove(p, start + Offset(0, 30));
    tester.pump(milliseconds(16));
    tester.pointerMove(p, start + Offset(0, 300));
    tester.pump(milliseconds(16));
    EXPECT_TRUE(h.paused());
    // Downwards the banner moves less than 40 px however far the finger goes.
    const double moved = tester.globalRect(tester.findByText("Held")[0]).center().y() - start.y();
    EXPECT_GT(moved, 20);
    EXPECT_LT(moved, 40);
    h.show("Queued", BannerLevel::info);
    h.show("Queued 2", BannerLevel::info);
    tester.pump(milliseconds(10000));
    // Nothing left and nothing came in, though there is room.
    EXPECT_EQ(shown(h), (Texts{"Other", "Held"}));
    EXPECT_EQ(queued(h), (Texts{"Queued", "Queued 2"}));
    tester.pointerMove(p, start);
    tester.pump(milliseconds(300));
    tester.pointerUp(p, start);
    EXPECT_FALSE(h.paused());
    EXPECT_EQ(shown(h), (Texts{"Queued", "Other", "Held"}));
    // Every shown banner gets its full time again; the drag springs back.
    tester.pump(milliseconds(2900));
    EXPECT_EQ(shown(h).size(), 3u);
    // One card (52) and its gap (8) lower, under the new one.
    EXPECT_NEAR(tester.globalRect(tester.findByText("Held")[0]).center().y(), start.y() + 60, 0.5);
    tester.pump(milliseconds(300));
    EXPECT_EQ(shown(h), (Texts{"Queued 2"}));

    // A quick upward fling dismisses; a slow short drag springs back.
    h.show("Flung", BannerLevel::error);
    settle();
    tester.dragFrom(centerOf(tester.findByText("Flung")[0]), Offset(0, -25), 10, milliseconds(100));
    settle();
    EXPECT_EQ(shown(h)[0], "Flung");
    tester.fling(tester.findByText("Flung")[0], Offset(0, -40), 2000);
    EXPECT_FALSE(h.entries()[0].shown);
    EXPECT_FALSE(h.paused());
}

TEST_F(BannerTest, ABannerDraggedAwayFromTheTreeEndsItsDrag) {
    BannerHostState& h = host(true);
    h.show("Held", BannerLevel::info);
    settle();
    const Offset start = centerOf(tester.findByText("Held")[0]);
    const int p = tester.pointerDown(start);
    tester.pointerMove(p, start + Offset(0, -30));
    tester.pump(milliseconds(16));
    ASSERT_TRUE(h.paused());
    // Leaving the stacked layout rebuilds every banner: the dragged one is disposed.
    show(make<BannerHost>(false, 0, make<engine::SizedBox>(400.0, 300.0)));
    tester.pump(milliseconds(16));
    EXPECT_FALSE(h.paused());
    h.show("Next", BannerLevel::info);
    tester.pump(milliseconds(3200));
    EXPECT_EQ(shown(h), (Texts{"Next"}));
    tester.pointerUp(p, start);
}

}  // namespace
}  // namespace orlith
