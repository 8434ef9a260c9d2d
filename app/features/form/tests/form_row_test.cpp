/*
 * Measures the built form pieces rather than their settings alone: the label's width cap, the
 * field's shift in both reading directions, the secret field's toggle and the banner's height over
 * time. The time-based checks advance the clock with tester.pump, so the order of show, pump and
 * measurement matters.
 */
#include "app/features/form/form_row.h"

#include "app/views/simple/tests/page_fixture.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/tooltip.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;

class FormRowTest : public testing::PageTest {
protected:
    ViewPtr inPage(ViewPtr child, double width = 400) {
        // No height is set, which leaves the child to determine its own.
        return make<engine::SizedBox>(width, std::nullopt, std::move(child));
    }
    engine::Element* field() { return tester.find(tester.findByType<orlith::TextFormField>()); }
};

TEST_F(FormRowTest, TheLabelTakesAtMostHalfTheRowLessEight) {
    const QString longLabel =
        "A very long label for a setting that needs a lot of words to say what it does";
    show(inPage(make<FormRow>(longLabel, make<engine::SizedBox>(40.0, 20.0))));
    auto* label = tester.find(tester.findByType<orlith::TooltipLabel>());
    ASSERT_NE(label, nullptr);
    auto* row = tester.find(tester.findByType<FormRow>());
    const double rowWidth = rectOf(row).width();
    // The 32 is the width the list item keeps for its sides. A 400 wide row has 368 inside, and
    // (368 - 16) / 2 = 176. The next check writes the same limit as 368 / 2 - 8 = 176, so the test
    // does not rest on labelMaxWidth alone.
    EXPECT_LE(rectOf(label).width(), FormRow::labelMaxWidth(rowWidth - 32) + 0.01);
    EXPECT_LE(rectOf(label).width(), (rowWidth - 32) / 2 - 8 + 0.01);
}

TEST_F(FormRowTest, TheFieldShiftsThreeTowardTheEnd) {
    for (auto dir : {engine::TextDirection::ltr, engine::TextDirection::rtl}) {
        // Set before show, so that the tree is built with this direction.
        direction = dir;
        FormRowTextField::Options o;
        o.hint = QStringLiteral("Required");
        show(inPage(make<engine::SizedBox>(200.0, 40.0, make<FormRowTextField>(o))));
        auto* f = field();
        ASSERT_NE(f, nullptr);
        const double left = rectOf(f).left();
        EXPECT_NEAR(left, dir == engine::TextDirection::ltr ? 3 : -3, 0.01);
    }
}

TEST_F(FormRowTest, TheSecretFieldStartsHiddenAndItsEyeShowsTheText) {
    auto controller = std::make_shared<engine::TextEditingController>();
    show(inPage(make<engine::SizedBox>(300.0, 40.0, make<FormRowSecretTextField>(controller))));
    // Both lambdas search the tree at each call, since the toggle rebuilds the views and a
    // reference kept from before would show the old options.
    auto button = [&] {
        return static_cast<const orlith::IconButton&>(
            tester.find(tester.findByType<orlith::IconButton>())->view());
    };
    auto obscured = [&] {
        return static_cast<const orlith::TextFormField&>(field()->view()).options.obscureText;
    };
    EXPECT_TRUE(obscured());
    EXPECT_EQ(button().options.tooltip, QStringLiteral("Show password"));
    tester.tap(tester.find(tester.findByType<orlith::IconButton>()));
    tester.pump();
    EXPECT_FALSE(obscured());
    EXPECT_EQ(button().options.tooltip, QStringLiteral("Hide password"));
}

TEST_F(FormRowTest, TheErrorBannerOpensAndClosesOverThreeHundredMilliseconds) {
    auto height = [&] { return rectOf(tester.find(tester.findByType<ErrorBanner>())).height(); };
    show(inPage(make<ErrorBanner>()));
    EXPECT_EQ(height(), 0);
    show(inPage(make<ErrorBanner>(QStringLiteral("The port must be a number."))));
    // 150 ms is half of kMotion and 150 + 200 = 350 ms is past its end, so the first height must
    // lie strictly between 0 and the final one.
    tester.pump(std::chrono::milliseconds(150));
    const double midway = height();
    tester.pump(std::chrono::milliseconds(200));
    const double open = height();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, open);
    // Closing is animated too: the banner still has height after 150 ms although its view no
    // longer has a text.
    show(inPage(make<ErrorBanner>()));
    tester.pump(std::chrono::milliseconds(150));
    EXPECT_GT(height(), 0);
    tester.pump(std::chrono::milliseconds(200));
    EXPECT_EQ(height(), 0);
}

}  // namespace
}  // namespace velquin
