/*
 * Renders FormPage in a 600 by 700 box and checks where the save action appears, that it reaches
 * the callback, and how the rows move when an error is set.
 */
#include "app/features/form/form_page.h"

#include "app/features/form/form_row.h"
#include "app/views/simple/tests/page_fixture.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/sheet_scope.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;

class FormPageTest : public testing::PageTest {
protected:
    // With a sheet type the page is placed under a SheetProvider, as if opened in that sheet;
    // without one it stands alone.
    void showPage(ViewPtr page, std::optional<orlith::SheetType> sheet = {}) {
        if (sheet)
            page = make<orlith::SheetProvider>(*sheet, page);
        show(make<engine::SizedBox>(600.0, 700.0, page));
    }
    ViewPtr form(std::optional<QString> error) {
        return make<FormPage>(
            "Exit proxy", [this] { ++saves; }, std::move(error),
            std::vector<ViewPtr>{make<FormRow>("Host", make<engine::SizedBox>(40.0, 20.0))});
    }
    // Counts calls of the save callback. It starts at 0 in each test, since googletest creates a
    // fresh fixture, and carries over between pages shown in the same test.
    int saves = 0;
};

TEST_F(FormPageTest, SavesFromTheBarOrFromTheFootOfAFormSheet) {
    showPage(form({}));
    auto buttons = tester.findByType<orlith::AppBarActionButton>();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(static_cast<const orlith::AppBarActionButton&>(buttons[0]->view()).data.tooltip,
              QStringLiteral("Save"));
    tester.tap(buttons[0]);
    EXPECT_EQ(saves, 1);

    // In a form sheet the save action must leave the bar and be found by its text instead; the
    // count goes on from 1 to 2.
    showPage(form({}), orlith::SheetType::formSheet);
    EXPECT_TRUE(tester.findByType<orlith::AppBarActionButton>().empty());
    tester.tap(tester.find(tester.findByText("Save")));
    EXPECT_EQ(saves, 2);
}

TEST_F(FormPageTest, TheErrorOpensAboveTheRows) {
    showPage(form({}));
    auto* row = tester.find(tester.findByType<FormRow>());
    ASSERT_NE(row, nullptr);
    const engine::Rect closed = rectOf(row);
    EXPECT_NEAR(closed.left(), FormPage::kHorizontalPadding, 0.01);
    // The list insets are the only horizontal loss: 600 - 2 * 16 = 568.
    EXPECT_NEAR(closed.width(), 600 - 2 * FormPage::kHorizontalPadding, 0.01);

    showPage(form(QStringLiteral("The port must be a number.")));
    // The first pump covers the full 300 ms, and a further 16 ms goes past the end before anything
    // is measured.
    tester.pump(ErrorBanner::kMotion);
    tester.pump(std::chrono::milliseconds(16));
    auto* text = tester.find(tester.findByText("The port must be a number."));
    ASSERT_NE(text, nullptr);
    // The row is looked up again because the page was shown anew.
    const engine::Rect open = rectOf(tester.find(tester.findByType<FormRow>()));
    EXPECT_LT(rectOf(text).bottom(), open.top());
    EXPECT_GT(open.top(), closed.top());
}

}  // namespace
}  // namespace velquin
