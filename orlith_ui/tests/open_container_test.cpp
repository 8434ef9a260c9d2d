/*
 * Drives one OpenContainer through a push and a close on a real Navigator. The builders hand their
 * open and close actions out to locals of the test, so it can call them without tapping, while
 * onClosed collects the results. Each call is followed by settle(), so the route change is
 * complete before the tree is searched.
 */
#include "orlith_ui/open_container.h"

#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

class OpenContainerTest : public testing::KitTest {
protected:
    void showContainer(OpenContainer::Options o) {
        auto container = make<OpenContainer>(std::move(o));
        engine::Navigator::Options n;
        // The container is captured by value, so the route shows the one view that holds the
        // moved-in options, however often it is built.
        n.onGenerateRoute = [container](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [container](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                            const engine::DoubleAnimationPtr&) -> ViewPtr { return container; },
                s);
        };
        show(make<engine::SizedBox>(400.0, 600.0, make<engine::Navigator>(n)));
    }
    // Runs the frames out first and then drains the loop, so work posted during the last frames is
    // done before a check.
    void settle() {
        tester.pumpAndSettle();
        tester.loop().runUntilIdle();
    }
};

TEST_F(OpenContainerTest, PushOpensACardPageAndHandsBackItsResult) {
    EXPECT_EQ(toString(OpenContainerTransition::push), "OpenContainerTransition.push");
    std::function<void()> open;
    OpenContainer::CloseAction close;
    std::vector<QVariant> results;
    OpenContainer::Options o;
    o.closedBuilder = [&](engine::BuildContext&, std::function<void()> opener) -> ViewPtr {
        open = std::move(opener);
        return make<engine::Text>("Closed");
    };
    o.openBuilder = [&](engine::BuildContext&, OpenContainer::CloseAction closer) -> ViewPtr {
        close = std::move(closer);
        return make<engine::Text>("Open page");
    };
    o.onClosed = [&](const QVariant& result) { results.push_back(result); };
    showContainer(std::move(o));
    ASSERT_TRUE(open);
    open();
    settle();
    EXPECT_NE(tester.find(tester.findByText("Open page")), nullptr);
    auto* page = tester.find(tester.findByText("Open page"));
    // The options never set a transition, so the route type found here also shows what the default
    // is.
    EXPECT_NE(dynamic_cast<CardPageRoute*>(engine::ModalRoute::of(*page)), nullptr);
    ASSERT_TRUE(close);
    close(QVariant(7));
    settle();
    EXPECT_EQ(tester.find(tester.findByText("Open page")), nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].toInt(), 7);
    // A stale close action pops nothing.
    close(QVariant(8));
    settle();
    EXPECT_NE(tester.find(tester.findByText("Closed")), nullptr);
    EXPECT_EQ(results.size(), 1u);
}

}  // namespace
}  // namespace orlith
