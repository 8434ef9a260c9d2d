#include "app/view_pieces/forced_update_dialog.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "base/completer.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/theme_data.h"

namespace velquin {
namespace {

using engine::make;

class ForcedUpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        orlith::OrlithApp::Options o;
        o.theme = orlith::ThemeData::create();
        o.localizationsDelegates = appLocalizationsDelegates();
        o.home = make<engine::Builder>([this](engine::BuildContext& c) -> engine::ViewPtr {
            homeContext = &c;
            return make<engine::SizedBox>(std::nullopt, std::nullopt);
        });
        tester.pumpView(make<orlith::OrlithApp>(std::move(o)));
        ASSERT_NE(engine::Navigator::of(*homeContext), nullptr);
        shown = orlith::showFloatingDialog(make<ForcedUpdateDialog>(
                                               QStringLiteral("v2.0.0\nFaster lines"),
                                               [this]() -> base::Task<void> {
                                                   ++runs;
                                                   auto gate =
                                                       std::make_shared<base::Completer<>>();
                                                   gates.push_back(gate);
                                                   co_await gate->task();
                                                   if (failNext)
                                                       throw std::runtime_error("download failed");
                                               },
                                               QStringLiteral("Update")),
                                           *homeContext, false);
        tester.pump(std::chrono::milliseconds(500));
    }
    bool showsText(const QString& t) { return !tester.findByText(t).empty(); }
    const orlith::LabelButton* button() {
        auto* e = tester.find(tester.findByKey(
            std::make_shared<engine::ValueKey<QString>>(QStringLiteral("forced-update-button"))));
        return e ? &static_cast<const orlith::LabelButton&>(e->view()) : nullptr;
    }
    void press() {
        tester.tap(tester.find(tester.findByKey(
            std::make_shared<engine::ValueKey<QString>>(QStringLiteral("forced-update-button")))));
        tester.pump(std::chrono::milliseconds(50));
    }

    engine::ViewTester tester{{800, 600}};
    engine::BuildContext* homeContext = nullptr;
    std::optional<base::Task<QVariant>> shown;
    int runs = 0;
    bool failNext = false;
    std::vector<std::shared_ptr<base::Completer<>>> gates;
};

TEST_F(ForcedUpdateDialogTest, BackAndTheBarrierLeaveItOpen) {
    ASSERT_TRUE(showsText("New version found"));
    EXPECT_TRUE(showsText("This update is required to continue using the app."));
    engine::Navigator::of(*homeContext)->maybePop();
    tester.pump(std::chrono::milliseconds(500));
    tester.tapAt({10, 10});
    tester.pump(std::chrono::milliseconds(500));
    EXPECT_TRUE(showsText("New version found"));
    EXPECT_FALSE(shown->done());
}

TEST_F(ForcedUpdateDialogTest, ARunDisablesTheButtonAFailureSaysSoAndARetryClearsIt) {
    failNext = true;
    press();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(showsText("Downloading update"));
    ASSERT_NE(button(), nullptr);
    EXPECT_EQ(button()->options.onTap, nullptr);
    gates.back()->complete();
    tester.pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(showsText("Update failed"));
    EXPECT_TRUE(showsText("Update"));
    ASSERT_NE(button()->options.onTap, nullptr);

    failNext = false;
    press();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(showsText("Update failed"));
    gates.back()->complete();
    tester.pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(showsText("Update failed"));
    EXPECT_TRUE(showsText("New version found"));
}

}  // namespace
}  // namespace velquin
