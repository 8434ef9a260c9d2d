// The animated switcher's runs in and out, and the animated size following its child.
#include "engine/views/animated_switcher.h"

#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

using std::chrono::milliseconds;

// The text doubles as the key, so showing another text is a switch of child and showing the same
// text is an update.
ViewPtr label(const QString& text) {
    return make<KeyedSubtree>(make<SizedBox>(40.0, 20.0, engine::text(text)), valueKey(text));
}

TEST(AnimatedSwitcherTest, ANewKeyRunsInWhileTheOldRunsOutAndLeaves) {
    ensureGuiApplication();
    ViewTester tester({200, 100});
    AnimatedSwitcher::Options o;
    o.duration = fromMillis(300);
    auto show = [&](const QString& text) {
        tester.pumpView(make<Align>(Alignment::topLeft(), make<AnimatedSwitcher>(o, label(text))));
    };
    show("one");
    EXPECT_EQ(tester.findByText("one").size(), 1u);
    show("two");
    // Half of the 300 ms run: both children must be in the tree here.
    tester.pump(milliseconds(150));
    EXPECT_EQ(tester.findByText("one").size(), 1u) << "the old child left at once";
    EXPECT_EQ(tester.findByText("two").size(), 1u);
    show("three");  // a second switch mid-way keeps both outgoing children
    // "one" has now been leaving for about 250 of its 300 ms. "two" was only half in when it was
    // replaced, so even a run back of 150 ms is not over after 100. A longer pump here could lose
    // either.
    tester.pump(milliseconds(100));
    EXPECT_EQ(tester.findByText("one").size(), 1u);
    EXPECT_EQ(tester.findByText("two").size(), 1u);
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.findByText("one").empty());
    EXPECT_TRUE(tester.findByText("two").empty());
    EXPECT_EQ(tester.findByText("three").size(), 1u);
    // The same key updates in place.
    show("three");
    tester.pump();
    EXPECT_EQ(tester.findByText("three").size(), 1u);
}

TEST(AnimatedSizeTest, TheBoxFollowsItsChildsSizeOverItsDuration) {
    ensureGuiApplication();
    ViewTester tester({400, 100});
    auto show = [&](double width) {
        tester.pumpView(make<Align>(Alignment::topLeft(),
                                    make<AnimatedSize>(make<SizedBox>(width, 20.0), fromMillis(300),
                                                       curves::linear, Alignment::centerRight())));
    };
    show(100);
    // Looked up once and read again after the next show, which relies on the update keeping the
    // same render object.
    RenderBox* box = tester.renderBox(tester.find(tester.findByType<AnimatedSize>()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size().width(), 100);
    show(200);
    tester.pump(milliseconds(150));
    // Linear from 100 to 200, so 150 of 300 ms gives 150. The tolerance of 8 equals 24 ms of the
    // run, a little over one frame at 60 Hz.
    EXPECT_NEAR(box->size().width(), 150, 8);
    tester.pumpAndSettle();
    EXPECT_EQ(box->size().width(), 200);
}

}  // namespace
}  // namespace engine
