// Pointer routing through the hit-test path, hit-test behaviours and key dispatch.
#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

// The callbacks keep a pointer to this log, so it must stay in place while events can reach them.
// Each callback copies the name. A scroll also notes its vertical delta, so 30 on "s" reads
// "s:scroll30".
struct Log {
    std::vector<QString> events;
    PointerCallbacks callbacks(const QString& name) {
        PointerCallbacks cb;
        cb.onDown = [this, name](const PointerEvent&) { events.push_back(name + ":down"); };
        cb.onMove = [this, name](const PointerEvent&) { events.push_back(name + ":move"); };
        cb.onUp = [this, name](const PointerEvent&) { events.push_back(name + ":up"); };
        cb.onScroll = [this, name](const PointerEvent& e) {
            events.push_back(name + ":scroll" + QString::number(e.scrollDelta.y()));
        };
        return cb;
    }
};

ViewPtr box(double w, double h) {
    return make<SizedBox>(w, h);
}

TEST(InputTest, MovesAndUpsFollowTheDownTargetEvenOutsideIt) {
    ViewTester t(Size(200, 200));
    Log log;
    t.pumpView(make<Align>(Alignment::topLeft(), make<Listener>(log.callbacks("a"), box(50, 50),
                                                                HitTestBehavior::opaque)));
    // The returned id ties the later move and release to this press. Both are sent to (150, 150),
    // outside the 50×50 box, yet must still reach "a".
    int p = t.pointerDown({10, 10});
    t.pointerMove(p, {150, 150});
    t.pointerUp(p, {150, 150});
    t.tapAt({150, 150});  // outside: nobody hears it
    EXPECT_EQ(log.events, (std::vector<QString>{"a:down", "a:move", "a:up"}));
}

TEST(InputTest, BehavioursDecideWhoBelowAlsoHears) {
    // The plain box is not hit by itself, so deferToChild leaves "top" out, while opaque and
    // translucent add it. IgnorePointer takes out even an opaque listener.
    struct Case {
        HitTestBehavior top;
        bool ignore;
        std::vector<QString> expected;
    };
    for (const Case& c : std::vector<Case>{
             {HitTestBehavior::opaque, false, {"top:down", "stack:down"}},
             {HitTestBehavior::translucent, false, {"top:down", "stack:down"}},
             {HitTestBehavior::deferToChild, false, {"stack:down"}},
             {HitTestBehavior::opaque, true, {"stack:down"}},
         }) {
        // Each case gets its own tester and log, so no event carries over.
        ViewTester t(Size(200, 200));
        Log log;
        ViewPtr top = make<Listener>(log.callbacks("top"), box(100, 100), c.top);
        if (c.ignore)
            top = make<IgnorePointer>(top);
        // The stack listener is an ancestor, so it hears whatever hits inside it.
        t.pumpView(make<Align>(Alignment::topLeft(),
                               make<Listener>(log.callbacks("stack"),
                                              make<Stack>(std::vector<ViewPtr>{box(100, 100), top}),
                                              HitTestBehavior::opaque)));
        t.tapAt({50, 50});
        // A tap also sends an up, so only the downs are compared.
        std::vector<QString> downs;
        for (auto& e : log.events)
            if (e.endsWith(":down"))
                downs.push_back(e);
        EXPECT_EQ(downs, c.expected) << int(c.top) << c.ignore;
    }
}

TEST(InputTest, TranslucentLetsSiblingsBelowBeHit) {
    ViewTester t(Size(200, 200));
    Log log;
    auto below = make<Listener>(log.callbacks("below"), box(100, 100), HitTestBehavior::opaque);
    auto above =
        make<Listener>(log.callbacks("above"), box(100, 100), HitTestBehavior::translucent);
    // The stack tests its last child first, so "above" is asked before "below" and also hears each
    // event first.
    t.pumpView(make<Align>(Alignment::topLeft(), make<Stack>(std::vector<ViewPtr>{below, above})));
    t.tapAt({50, 50});
    // A translucent target is added but does not count as a hit, so the stack goes on to the
    // child beneath.
    EXPECT_EQ(log.events,
              (std::vector<QString>{"above:down", "below:down", "above:up", "below:up"}));
}

TEST(InputTest, ScrollAndKeys) {
    ViewTester t(Size(200, 200));
    Log log;
    t.pumpView(make<Listener>(log.callbacks("s"), box(200, 200), HitTestBehavior::opaque));
    t.scroll({20, 20}, {0, 30});
    EXPECT_EQ(log.events, (std::vector<QString>{"s:scroll30"}));

    std::vector<int> keys;
    // With no key handler set, a key counts as not handled.
    EXPECT_FALSE(t.sendKey(Qt::Key_A));
    t.host().keyHandler = [&](const KeyEvent& e) {
        // Other kinds of key event are left out of the list, so it holds one entry for each key
        // sent.
        if (e.type == KeyEventType::down)
            keys.push_back(e.key);
        return e.key == Qt::Key_Return;
    };
    // sendKey passes on the handler's answer: Return is taken and Escape is refused, though the
    // handler has seen and noted both.
    EXPECT_TRUE(t.sendKey(Qt::Key_Return));
    EXPECT_FALSE(t.sendKey(Qt::Key_Escape));
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape}));
}

}  // namespace
}  // namespace engine
