// Mouse regions: enter, hover and exit, opaque regions, cursors, and regions moving under
// a still mouse.
#include <gtest/gtest.h>

#include "engine/rendering/proxy_box.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/mouse_region.h"

// GoogleTest finds PrintTo by the namespace of its argument, so the overload has to stand in the
// one QString lives in. The macros open that namespace when Qt was built with one and do nothing
// otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}
QT_END_NAMESPACE

namespace engine {
namespace {

// Entries are the region's name and the event. A hover adds the x position local to that region,
// which shows whether the position was converted on its way through the tree.
struct Log {
    std::vector<QString> events;
    MouseRegionCallbacks callbacks(const QString& name) {
        MouseRegionCallbacks cb;
        cb.onEnter = [this, name](const PointerEvent&) { events.push_back(name + ":enter"); };
        cb.onExit = [this, name](const PointerEvent&) { events.push_back(name + ":exit"); };
        cb.onHover = [this, name](const PointerEvent& e) {
            events.push_back(name + ":hover" + QString::number(e.localPosition.x()));
        };
        return cb;
    }
};

// A given child replaces the square box, and then the width has no effect.
ViewPtr region(Log& log, const QString& name, double w, MouseCursor cursor, ViewPtr child = {},
               bool opaque = true) {
    return make<MouseRegion>(log.callbacks(name), child ? child : make<SizedBox>(w, w), cursor,
                             opaque);
}

TEST(MouseRegionTest, NestedRegionsEnterOutsideInAndExitInsideOut) {
    ViewTester t(Size(300, 300));
    Log log;
    // outer 200×200 at the origin holding inner 100×100 at (50, 50).
    auto inner = make<Padding>(EdgeInsets::all(50), region(log, "inner", 100, MouseCursor::click));
    t.pumpView(make<Align>(Alignment::topLeft(),
                           make<MouseRegion>(log.callbacks("outer"), inner, MouseCursor::text)));
    // The point (10, 10) lies in the 50 pixels of padding, so only the outer region is under the
    // mouse.
    t.hover({10, 10});
    EXPECT_EQ(log.events, (std::vector<QString>{"outer:enter", "outer:hover10"}));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::text);
    log.events.clear();
    // The outer region was entered before, so only the inner one enters. Hovers run inside out,
    // each in local coordinates: x is 60 - 50 = 10 for the inner region and 60 for the outer.
    t.hover({60, 60});
    EXPECT_EQ(log.events, (std::vector<QString>{"inner:enter", "inner:hover10", "outer:hover60"}));
    // Both regions name a cursor, and the innermost wins.
    EXPECT_EQ(t.mouseCursor(), MouseCursor::click);
    EXPECT_EQ(toQtCursor(t.mouseCursor()), Qt::PointingHandCursor);
    log.events.clear();
    // The outer region ends at 200, so the mouse has left both. With no region left the cursor
    // falls back to basic.
    t.hover({250, 250});
    EXPECT_EQ(log.events, (std::vector<QString>{"inner:exit", "outer:exit"}));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::basic);
    // Leaving the window exits everything.
    t.hover({60, 60});
    log.events.clear();
    t.mouseExit();
    EXPECT_EQ(log.events, (std::vector<QString>{"inner:exit", "outer:exit"}));
}

TEST(MouseRegionTest, OpaqueRegionHidesTheOneBehindAndDeferLetsOuterChoose) {
    for (bool opaque : {true, false}) {
        ViewTester t(Size(300, 300));
        Log log;
        // Both regions are 100×100 in the same corner, so the front one covers the back one fully
        // at (50, 50).
        auto back = region(log, "back", 100, MouseCursor::grab);
        auto front = region(log, "front", 100, MouseCursor::defer, {}, opaque);
        t.pumpView(
            make<Align>(Alignment::topLeft(), make<Stack>(std::vector<ViewPtr>{back, front})));
        t.hover({50, 50});
        std::vector<QString> enters;
        for (auto& e : log.events)
            if (e.endsWith(":enter"))
                enters.push_back(e);
        if (opaque) {
            EXPECT_EQ(enters, (std::vector<QString>{"front:enter"}));
            // The opaque front region hides the back one and defers the cursor, so nobody is left
            // to choose and it stays basic.
            EXPECT_EQ(t.mouseCursor(), MouseCursor::basic);
        } else {
            // Enters run from back to front. The front region defers, so the back one's grab is
            // used.
            EXPECT_EQ(enters, (std::vector<QString>{"back:enter", "front:enter"}));
            EXPECT_EQ(t.mouseCursor(), MouseCursor::grab);
        }
    }
}

TEST(MouseRegionTest, ARegionMovingAwayFromAStillMouseIsExitedAfterTheFrame) {
    ViewTester t(Size(300, 300));
    Log log;
    // On the 300×300 screen the 50×50 region covers (10, 10) when aligned to the top left. At the
    // bottom right it starts at (250, 250).
    auto at = [&](Alignment a) { return make<Align>(a, region(log, "r", 50, MouseCursor::click)); };
    t.pumpView(at(Alignment::topLeft()));
    t.hover({10, 10});
    log.events.clear();
    // The mouse is not moved here. The exit comes from looking again, after the new layout, at
    // what lies under the last known position.
    t.pumpView(at(Alignment::bottomRight()));
    EXPECT_EQ(log.events, (std::vector<QString>{"r:exit"}));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::basic);
}

// Counts the hit tests that reach what it wraps.
class RenderHitCounter final : public RenderProxyBox {
public:
    explicit RenderHitCounter(int* count) : count_(count) {}
    // The count goes up before the base class decides, so tests that miss are counted too.
    bool hitTest(HitTestResult& result, Offset position) override {
        ++*count_;
        return RenderProxyBox::hitTest(result, position);
    }

private:
    int* count_;
};

// The counter belongs to the test, which reads it between frames; the view and its render object
// only carry the pointer and must not outlive its use.
class HitCounter final : public SingleChildRenderObjectView {
public:
    HitCounter(int* count, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), count(count) {}
    int* count;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderHitCounter>(count);
    }
};

// Only the left and top offsets are set, so the child keeps its own size.
ViewPtr placed(Offset at, ViewPtr child) {
    return make<Positioned>(Positioned::Insets{at.x(), at.y(), {}, {}, {}, {}}, std::move(child));
}

TEST(MouseRegionTest, AStillMouseIsNotTestedAgainByFramesThatChangeNothingUnderIt) {
    ViewTester t(Size(300, 300));
    Log log;
    int hitTests = 0;
    auto far = std::make_shared<ValueNotifier<double>>(0.0);
    // A region under the mouse, and far from it something moving on every frame.
    auto moving = make<RepaintBoundary>(make<AnimatedBuilder>(
        far,
        [far](BuildContext&, const ViewPtr& child) -> ViewPtr {
            // The shift grows to 25 at most, so the 20×20 box placed at x 200 never comes near the
            // mouse at x 10.
            return make<Transform>(Matrix::fromTranslate(far->value(), 0), child);
        },
        make<SizedBox>(20, 20)));
    t.pumpView(make<HitCounter>(
        &hitTests,
        make<Stack>(std::vector<ViewPtr>{placed({0, 0}, region(log, "r", 50, MouseCursor::click)),
                                         placed({200, 200}, moving)})));
    t.hover({10, 10});
    // The hover itself needs a hit test, so the count is taken after it as the base for the frames
    // that follow.
    const int afterHover = hitTests;
    for (int i = 1; i <= 5; ++i) {
        // The values 5 to 25 all differ from the one before, so the notifier has a real change to
        // report on each frame.
        far->setValue(i * 5);
        t.pump(std::chrono::milliseconds(16));
    }
    EXPECT_EQ(hitTests, afterHover);
    EXPECT_EQ(log.events, (std::vector<QString>{"r:enter", "r:hover10"}));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::click);
}

TEST(MouseRegionTest, WhatChangesUnderAStillMouseWithoutALayoutIsFollowed) {
    ViewTester t(Size(300, 300));
    Log log;
    // Moved by a transform alone: entered when it comes under the mouse, left when it goes.
    auto shift = std::make_shared<ValueNotifier<double>>(100.0);
    auto shifted = make<AnimatedBuilder>(
        shift,
        [shift](BuildContext&, const ViewPtr& child) -> ViewPtr {
            return make<Transform>(Matrix::fromTranslate(shift->value(), 0), child, std::nullopt);
        },
        region(log, "moved", 50, MouseCursor::grab));
    t.pumpView(make<Align>(Alignment::topLeft(), make<RepaintBoundary>(shifted)));
    t.hover({10, 10});
    // Shifted by 100, the region covers x from 100 to 150 and misses the mouse at 10.
    EXPECT_TRUE(log.events.empty());
    shift->setValue(0);
    t.pump();
    // An enter comes without a hover, because the region moved and the mouse did not.
    EXPECT_EQ(log.events, (std::vector<QString>{"moved:enter"}));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::grab);
    shift->setValue(100);
    t.pump();
    EXPECT_EQ(log.events, (std::vector<QString>{"moved:enter", "moved:exit"}));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::basic);

    // Reconfigured where it stands: another cursor, then no longer hit.
    log.events.clear();
    // The tree keeps the same shape for all arguments, so each pump updates the existing region
    // and does not build a new one.
    auto still = [&](MouseCursor cursor, bool ignoring) {
        return make<Align>(Alignment::topLeft(),
                           make<IgnorePointer>(region(log, "still", 50, cursor), ignoring));
    };
    t.pumpView(still(MouseCursor::click, false));
    t.hover({10, 12});
    EXPECT_EQ(t.mouseCursor(), MouseCursor::click);
    t.pumpView(still(MouseCursor::text, false));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::text);
    t.pumpView(still(MouseCursor::text, true));
    // The change of cursor adds no second enter or exit. Only the switch to ignoring takes the
    // region from under the mouse.
    EXPECT_EQ(log.events, (std::vector<QString>{"still:enter", "still:hover10", "still:exit"}));
    EXPECT_EQ(t.mouseCursor(), MouseCursor::basic);
}

}  // namespace
}  // namespace engine
