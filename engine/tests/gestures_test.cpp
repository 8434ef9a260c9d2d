// The gesture arena and the stock recognisers, driven through views on virtual time.
#include <gtest/gtest.h>

#include "engine/gestures/binding.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}
QT_END_NAMESPACE

namespace engine {
namespace {

// A member that records how it was resolved.
struct Member final : GestureArenaMember {
    std::vector<QString>* log;
    QString name;
    Member(std::vector<QString>* l, QString n) : log(l), name(std::move(n)) {}
    void acceptGesture(int) override { log->push_back(name + ":won"); }
    void rejectGesture(int) override { log->push_back(name + ":lost"); }
};

TEST(GestureArenaTest, ResolvesByClaimDefaultAndSweep) {
    std::vector<QString> log;
    Member a(&log, "a"), b(&log, "b");
    GestureArenaManager arena;

    // The first member wins a sweep that nobody claimed before.
    arena.add(1, &a);
    arena.add(1, &b);
    arena.close(1);
    EXPECT_TRUE(log.empty());
    arena.sweep(1);
    EXPECT_EQ(log, (std::vector<QString>{"a:won", "b:lost"}));
    EXPECT_FALSE(arena.hasArena(1));

    // A held arena sweeps only on release.
    log.clear();
    arena.add(2, &a);
    arena.add(2, &b);
    arena.close(2);
    arena.hold(2);
    arena.sweep(2);
    EXPECT_TRUE(log.empty());
    arena.release(2);
    EXPECT_EQ(log, (std::vector<QString>{"a:won", "b:lost"}));

    // The last member left after the others gave up wins at once.
    log.clear();
    arena.add(3, &a);
    GestureArenaEntry eb = arena.add(3, &b);
    arena.close(3);
    arena.add(3, &a);  // joining twice changes nothing
    GestureArenaEntry ea = arena.add(3, &a);
    ea.resolve(GestureDisposition::rejected);
    EXPECT_EQ(log, (std::vector<QString>{"a:lost", "b:won"}));
    eb.resolve(GestureDisposition::rejected);  // resolved arena: ignored
    EXPECT_EQ(log.size(), 2u);

    // A claim while the arena is open waits for close; a cancel rejects everyone.
    log.clear();
    arena.add(4, &a);
    GestureArenaEntry eb4 = arena.add(4, &b);
    eb4.resolve(GestureDisposition::accepted);
    EXPECT_TRUE(log.empty());
    arena.close(4);
    EXPECT_EQ(log, (std::vector<QString>{"a:lost", "b:won"}));
    log.clear();
    arena.add(5, &a);
    arena.add(5, &b);
    arena.close(5);
    arena.cancel(5);
    EXPECT_EQ(log, (std::vector<QString>{"a:lost", "b:lost"}));
}

struct Events {
    std::vector<QString> log;
    std::optional<DragEndDetails> end;
    double dragged = 0;
    GestureCallbacks tapAndHorizontalDrag() {
        GestureCallbacks c;
        c.onTapDown = [this](const TapDetails&) { log.push_back("tapDown"); };
        c.onTap = [this] { log.push_back("tap"); };
        c.onTapCancel = [this] { log.push_back("tapCancel"); };
        c.onHorizontalDragStart = [this](const DragStartDetails&) { log.push_back("dragStart"); };
        c.onHorizontalDragUpdate = [this](const DragUpdateDetails& d) {
            dragged += d.primaryDelta;
        };
        c.onHorizontalDragEnd = [this](const DragEndDetails& d) {
            log.push_back("dragEnd");
            end = d;
        };
        c.onHorizontalDragCancel = [this] { log.push_back("dragCancel"); };
        return c;
    }
};

ViewPtr detector(GestureCallbacks c) {
    return make<Align>(
        Alignment::topLeft(),
        make<GestureDetector>(std::move(c), make<SizedBox>(300, 300), HitTestBehavior::opaque));
}

TEST(GesturesTest, TapWinsOnReleaseWithinSlopAndDragLoses) {
    ViewTester t(Size(400, 400));
    Events ev;
    t.pumpView(detector(ev.tapAndHorizontalDrag()));
    int p = t.pointerDown({50, 50});
    t.pointerMove(p, {60, 50});  // 10 px: inside the slop
    t.pointerUp(p, {60, 50});
    // The drag gives up as it sees the release; the tap then wins the sweep.
    EXPECT_EQ(ev.log, (std::vector<QString>{"dragCancel", "tapDown", "tap"}));
    EXPECT_EQ(ev.dragged, 0);
}

TEST(GesturesTest, TapReportsTheRejectionOfItsPrimaryPointer) {
    ViewTester t(Size(400, 400));
    TapGestureRecognizer tap;
    std::vector<QString> log;
    tap.onTap = [&] { log.push_back("tap"); };
    tap.onTapCancel = [&] { log.push_back("tapCancel"); };
    tap.onRejected = [&] { log.push_back("rejected"); };
    DragGestureRecognizer drag(DragAxis::horizontal);
    drag.onStart = [&](const DragStartDetails&) { log.push_back("dragStart"); };
    PointerCallbacks cb;
    cb.onDown = [&](const PointerEvent& e) {
        tap.addPointer(e);
        drag.addPointer(e);
    };
    t.pumpView(make<Align>(Alignment::topLeft(),
                           make<Listener>(cb, make<SizedBox>(300, 300), HitTestBehavior::opaque)));
    t.tapAt({50, 50});
    EXPECT_EQ(log, (std::vector<QString>{"tap"}));
    // A drag takes the pointer after the down was shown: cancel first, then the rejection.
    log.clear();
    int p = t.pointerDown({50, 50});
    t.pump(std::chrono::milliseconds(150));
    t.pointerMove(p, {90, 50});
    t.pointerUp(p, {90, 50});
    EXPECT_EQ(log, (std::vector<QString>{"tapCancel", "rejected", "dragStart"}));
    tap.dispose();
    drag.dispose();
}

TEST(GesturesTest, DragAcceptanceRuleReplacesTheSlop) {
    // Accepts rightward moves past 5 px, rejects any leftward move past 5 px.
    struct Case {
        const char* name;
        Offset move;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"toward the rule", {8, 0}, {"start", "end"}},
        {"against it", {-8, 0}, {"cancel"}},
        {"undecided", {2, 0}, {"cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTester t(Size(400, 400));
        std::vector<QString> log;
        DragGestureRecognizer drag(DragAxis::horizontal);
        drag.acceptance = [](Offset moved, PointerDeviceKind) -> std::optional<bool> {
            if (std::abs(moved.x()) <= 5) {
                return std::nullopt;
            }
            return moved.x() > 0;
        };
        drag.onStart = [&](const DragStartDetails&) { log.push_back("start"); };
        drag.onEnd = [&](const DragEndDetails&) { log.push_back("end"); };
        drag.onCancel = [&] { log.push_back("cancel"); };
        PointerCallbacks cb;
        cb.onDown = [&](const PointerEvent& e) { drag.addPointer(e); };
        t.pumpView(make<Align>(Alignment::topLeft(), make<Listener>(cb, make<SizedBox>(300, 300),
                                                                    HitTestBehavior::opaque)));
        int p = t.pointerDown({50, 50});
        t.pointerMove(p, Offset(50, 50) + c.move);
        t.pointerMove(p, Offset(50, 50) + c.move * 2);
        t.pointerUp(p, Offset(50, 50) + c.move * 2);
        EXPECT_EQ(log, c.expected);
        drag.dispose();
    }
}

TEST(GesturesTest, DragBeatsTapOnceBeyondSlop) {
    ViewTester t(Size(400, 400));
    Events ev;
    t.pumpView(detector(ev.tapAndHorizontalDrag()));
    int p = t.pointerDown({50, 50});
    t.pump(std::chrono::milliseconds(150));  // the tap has shown its down by now
    t.pointerMove(p, {65, 50});
    EXPECT_EQ(ev.log, (std::vector<QString>{"tapDown"}));  // 15 px: undecided
    t.pointerMove(p, {70, 52});
    EXPECT_EQ(ev.log, (std::vector<QString>{"tapDown", "tapCancel", "dragStart"}));
    t.pointerMove(p, {100, 60});
    t.pointerUp(p, {100, 60});
    EXPECT_EQ(ev.log.back(), "dragEnd");
    // Only the moves after the start count (start behaviour), along the axis only.
    EXPECT_DOUBLE_EQ(ev.dragged, 30);
}

TEST(GesturesTest, EachAxisWinsTheDragsAlongIt) {
    struct Case {
        Offset move;
        std::vector<QString> expected;
    };
    for (const Case& c : std::vector<Case>{
             {{0, 60}, {"h:cancel", "v:start", "v:end"}},
             {{-60, 5}, {"v:cancel", "h:start", "h:end"}},
         }) {
        ViewTester t(Size(400, 400));
        std::vector<QString> log;
        GestureCallbacks cb;
        cb.onHorizontalDragStart = [&](const DragStartDetails&) { log.push_back("h:start"); };
        cb.onHorizontalDragEnd = [&](const DragEndDetails&) { log.push_back("h:end"); };
        cb.onHorizontalDragCancel = [&] { log.push_back("h:cancel"); };
        cb.onVerticalDragStart = [&](const DragStartDetails&) { log.push_back("v:start"); };
        cb.onVerticalDragEnd = [&](const DragEndDetails&) { log.push_back("v:end"); };
        cb.onVerticalDragCancel = [&] { log.push_back("v:cancel"); };
        t.pumpView(detector(cb));
        t.dragFrom({100, 100}, c.move, 6);
        EXPECT_EQ(log, c.expected) << c.move.x() << "," << c.move.y();
    }
}

TEST(GesturesTest, FlingEndsWithItsReleaseVelocity) {
    ViewTester t(Size(400, 400));
    Events ev;
    t.pumpView(detector(ev.tapAndHorizontalDrag()));
    t.flingFrom({20, 100}, {240, 0}, 1200);
    ASSERT_TRUE(ev.end);
    EXPECT_NEAR(ev.end->primaryVelocity, 1200, 1);
    EXPECT_NEAR(ev.end->velocity.pixelsPerSecond.y(), 0, 1e-6);

    // A slow drag ends with no velocity at all; a very fast one is capped.
    ev.end.reset();
    t.dragFrom({20, 100}, {40, 0}, 20, std::chrono::milliseconds(50));
    ASSERT_TRUE(ev.end);
    EXPECT_EQ(ev.end->primaryVelocity, 0);
    ev.end.reset();
    t.dragFrom({20, 100}, {280, 0}, 2, std::chrono::milliseconds(1));
    ASSERT_TRUE(ev.end);
    EXPECT_NEAR(ev.end->primaryVelocity, kMaxFlingVelocity, 1e-6);
}

TEST(GesturesTest, LongPressWinsAfterItsTimeoutAndTapLoses) {
    ViewTester t(Size(400, 400));
    std::vector<QString> log;
    GestureCallbacks c;
    c.onTap = [&] { log.push_back("tap"); };
    c.onTapCancel = [&] { log.push_back("tapCancel"); };
    c.onLongPressStart = [&](const LongPressDetails&) { log.push_back("start"); };
    c.onLongPress = [&] { log.push_back("longPress"); };
    c.onLongPressEnd = [&](const LongPressDetails& d) {
        log.push_back("end:" + QString::number(d.offsetFromOrigin.x()));
    };
    t.pumpView(detector(c));

    int p = t.pointerDown({50, 50});
    t.pump(std::chrono::milliseconds(499));
    EXPECT_TRUE(log.empty());
    t.pump(std::chrono::milliseconds(1));
    EXPECT_EQ(log, (std::vector<QString>{"tapCancel", "start", "longPress"}));
    t.pointerMove(p, {150, 50});  // after acceptance it may move anywhere
    t.pointerUp(p, {150, 50});
    EXPECT_EQ(log.back(), "end:100");

    // Released early, the same press is a tap.
    log.clear();
    t.longPressAt({50, 50}, std::chrono::milliseconds(200));
    EXPECT_EQ(log, (std::vector<QString>{"tap"}));
    // Moved beyond the slop before the timeout, it is neither.
    log.clear();
    t.dragFrom({50, 50}, {60, 0}, 3);
    t.pump(std::chrono::seconds(1));
    EXPECT_TRUE(log.empty());
}

TEST(GesturesTest, DoubleTapHoldsTheArenaAgainstASingleTap) {
    ViewTester t(Size(400, 400));
    std::vector<QString> log;
    GestureCallbacks c;
    c.onTap = [&] { log.push_back("tap"); };
    c.onDoubleTap = [&] { log.push_back("double"); };
    t.pumpView(detector(c));

    t.tapAt({50, 50});
    EXPECT_TRUE(log.empty());  // the double tap holds the arena
    t.pump(std::chrono::milliseconds(100));
    t.tapAt({55, 52});
    EXPECT_EQ(log, (std::vector<QString>{"double"}));

    // One tap alone: the tap wins when the double-tap timeout lets the arena go.
    log.clear();
    t.tapAt({50, 50});
    t.pump(std::chrono::milliseconds(400));
    EXPECT_EQ(log, (std::vector<QString>{"tap"}));
}

TEST(GesturesTest, ArenaIsSweptOnPointerUpAndCancelledBySystem) {
    ViewTester t(Size(400, 400));
    Events ev;
    t.pumpView(detector(ev.tapAndHorizontalDrag()));
    GestureArenaManager& arena = t.host().gestures().arena();

    int p = t.pointerDown({50, 50});
    EXPECT_EQ(arena.memberCount(p), 2u);  // tap and drag, both undecided
    t.pointerUp(p, {50, 50});
    EXPECT_FALSE(arena.hasArena(p));  // swept: the tap won
    EXPECT_EQ(ev.log, (std::vector<QString>{"dragCancel", "tapDown", "tap"}));

    // A synthetic cancel: nobody wins, the tap reports its cancel.
    ev.log.clear();
    p = t.pointerDown({50, 50});
    t.pump(std::chrono::milliseconds(150));
    t.pointerCancel(p);
    EXPECT_FALSE(arena.hasArena(p));
    EXPECT_EQ(ev.log, (std::vector<QString>{"tapDown", "tapCancel", "dragCancel"}));
    EXPECT_FALSE(t.host().gestures().router().hasRoutes(p));
}

TEST(GesturesTest, RecognisersOfARemovedDetectorStopListening) {
    ViewTester t(Size(400, 400));
    Events ev;
    t.pumpView(detector(ev.tapAndHorizontalDrag()));
    int p = t.pointerDown({50, 50});
    t.pumpView(make<SizedBox>(10, 10));  // the detector is gone mid-press
    t.pointerMove(p, {150, 50});
    t.pointerUp(p, {150, 50});
    EXPECT_TRUE(ev.log.empty());
    EXPECT_FALSE(t.host().gestures().router().hasRoutes(p));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Wheel handlers under the pointer offer to take the event, innermost first; only the first
// offer runs, once the event has passed them all.
TEST(PointerSignalTest, TheFirstRegisteredHandlerAloneTakesTheWheel) {
    std::vector<QString> log;
    auto offering = [&](const QString& name, bool offers, ViewPtr child) {
        PointerCallbacks p;
        p.onScroll = [&log, name, offers](const PointerEvent& e) {
            log.push_back(name + ":saw");
            if (!offers)
                return;
            GestureBinding::current()->pointerSignalResolver().registerHandler(
                e, [&log, name](const PointerEvent&) { log.push_back(name + ":took"); });
        };
        return make<Listener>(p, std::move(child), HitTestBehavior::opaque);
    };
    struct Case {
        bool innerOffers, outerOffers;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {true, true, {"inner:saw", "outer:saw", "inner:took"}},
        {false, true, {"inner:saw", "outer:saw", "outer:took"}},
        {false, false, {"inner:saw", "outer:saw"}},
    };
    for (const Case& c : cases) {
        log.clear();
        ViewTester t(Size(200, 200));
        t.pumpView(offering("outer", c.outerOffers,
                            offering("inner", c.innerOffers, make<SizedBox>(200.0, 200.0))));
        t.scroll({100, 100}, {0, 40});
        EXPECT_EQ(log, c.expected);
    }
}

}  // namespace
}  // namespace engine
