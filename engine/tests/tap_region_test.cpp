// Tap regions: a press outside every region of a group is a tap outside it; regions of one
// group count as one, wherever they are in the tree.
#include <gtest/gtest.h>

#include "engine/focus/tap_region.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

TEST(TapRegionTest, OutsideTapsByGroup) {
    ViewTester tester(Size(300, 100));
    static const char group = 0;
    std::vector<std::string> log;
    auto region = [&](std::string name, const void* groupId, double left) {
        TapRegion::Options o;
        o.groupId = groupId;
        o.onTapOutside = [&log, name](const PointerEvent&) { log.push_back(name + " out"); };
        o.onTapInside = [&log, name](const PointerEvent&) { log.push_back(name + " in"); };
        return make<Positioned>(
            Positioned::Insets{left, 0, {}, {}, 50.0, 50.0},
            make<TapRegion>(std::move(o),
                            make<Listener>(PointerCallbacks{}, nullptr, HitTestBehavior::opaque)));
    };
    tester.pumpView(make<Stack>(std::vector<ViewPtr>{
        region("a", &group, 0), region("b", &group, 100), region("c", nullptr, 200)}));

    struct Case {
        double x;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {25, {"a in", "c out"}},             // b shares a's group
        {125, {"b in", "c out"}},            //
        {225, {"c in", "a out", "b out"}},   // a region alone
        {175, {"a out", "b out", "c out"}},  // nothing under the press
    };
    for (const Case& c : cases) {
        log.clear();
        tester.tapAt({c.x, 25});
        std::sort(log.begin(), log.end());
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(log, expected) << c.x;
    }

    // Removed regions stop listening.
    tester.pumpView(make<Stack>(std::vector<ViewPtr>{region("a", &group, 0)}));
    log.clear();
    tester.tapAt({225, 25});
    EXPECT_EQ(log, std::vector<std::string>{"a out"});
}

}  // namespace
}  // namespace engine
