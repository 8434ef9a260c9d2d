/*
 * Swaps the displayed value twice in quick succession and checks which texts are in the tree
 * during the fade and after it, with animations on and off.
 */
#include "orlith_ui/popup_value_text.h"

#include <gtest/gtest.h>

#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

class PopupValueTextTest : public testing::KitTest {};

TEST_F(PopupValueTextTest, NewValuesFadeOverTheOldOnesUnlessMotionIsOff) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "animations disabled" : "animated");
        scope.media.disableAnimations = reduced;
        show(engine::make<PopupValueText>("Automatic"));
        show(engine::make<PopupValueText>("WireGuard"));
        pumpMs(100);
        // Arrives while the first fade is still running, so both older values must remain.
        show(engine::make<PopupValueText>("OpenVPN"));
        pumpMs(50);
        EXPECT_EQ(tester.findByText("Automatic").empty(), reduced);
        EXPECT_EQ(tester.findByText("WireGuard").empty(), reduced);
        EXPECT_FALSE(tester.findByText("OpenVPN").empty());
        tester.pumpAndSettle();
        EXPECT_TRUE(tester.findByText("Automatic").empty());
        EXPECT_TRUE(tester.findByText("WireGuard").empty());
        // Removes the view, so the next pass starts without an old value to fade from.
        tester.pumpView(engine::make<engine::SizedBox>(0.0, 0.0));
    }
}

}  // namespace
}  // namespace orlith
