#include <gtest/gtest.h>

#include "app/common/shell/dialog.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/locale.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"

namespace velquin {
namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
        orlith::ThemeData::Options t;
        t.colorScheme = orlith::seededColorScheme(orlith::Brightness::light,
                                                  orlith::Color::fromArgb32(0xFFF47735));
        orlith::OrlithApp::Options o;
        o.navigatorKey = rootNavigatorKey();
        o.theme = orlith::ThemeData::create(t);
        o.home = engine::make<engine::SizedBox>(10.0, 10.0);
        o.stackBanners = true;
        tester.pumpView(engine::make<orlith::OrlithApp>(std::move(o)));
        tester.pumpAndSettle();
        dialogs().setUrlLauncher([this](QString url) -> base::Task<bool> {
            launched.push_back(url);
            co_return launcherAnswer;
        });
    }
    void TearDown() override {
        dialogs().setUrlLauncher({});
        tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        tester.pumpAndSettle();
    }

public:
    void settle() {
        loop.runUntilIdle();
        tester.pumpAndSettle();
    }
    bool shows(const QString& text) { return !tester.findByText(text).empty(); }
    void tapText(const QString& text) {
        auto* e = tester.find(tester.findByText(text));
        ASSERT_NE(e, nullptr) << text.toStdString();
        tester.tap(e);
        glance();
    }
    // A few frames, short of a banner's time on screen (settling would outlast it).
    void glance() {
        loop.runUntilIdle();
        tester.pump();
        tester.pump(std::chrono::milliseconds(400));
        loop.runUntilIdle();
    }
    // A tap on the barrier, far from the dialog.
    void tapBarrier() {
        tester.tapAt({5, 5});
        settle();
    }

    base::VirtualLoop loop;
    engine::ViewTester tester{{800, 600}};
    base::RecordingLogSink logs;
    std::vector<QString> launched;
    bool launcherAnswer = true;
};

TEST_F(DialogsTest, AQuestionHasTipCancelAndConfirmByDefault) {
    struct Case {
        std::function<void(DialogsTest&)> act;
        std::optional<bool> result;
    };
    const Case cases[] = {
        {[](DialogsTest& t) { t.tapText("Cancel"); }, false},
        {[](DialogsTest& t) { t.tapText("Confirm"); }, true},
        {[](DialogsTest& t) { t.tapBarrier(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        auto task = dialogs().showMessage(plainMessage("Delete it?"));
        settle();
        EXPECT_TRUE(shows("Tip"));
        EXPECT_TRUE(shows("Delete it?"));
        EXPECT_TRUE(shows("Cancel"));
        c.act(*this);
        ASSERT_TRUE(task.done());
        EXPECT_EQ(task.result(), c.result);
        EXPECT_FALSE(shows("Delete it?"));
    }
}

TEST_F(DialogsTest, AnAlertHasOneButtonAndMayRefuseTheBarrier) {
    auto task = dialogs().showAlert(plainMessage("Read this"), "Notice", false);
    settle();
    EXPECT_TRUE(shows("Notice"));
    EXPECT_FALSE(shows("Cancel"));
    tapBarrier();
    EXPECT_FALSE(task.done()) << "not dismissible";
    tapText("Confirm");
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), true);
}

TEST_F(DialogsTest, ALongMessageScrollsAndKeepsItsButtonsInTheWindow) {
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("A line of the release notes, long enough to wrap once. ");
    auto task = dialogs().showMessage(plainMessage(text), {});
    settle();
    for (const QString& label : {QStringLiteral("Tip"), QStringLiteral("Confirm")}) {
        auto* e = tester.find(tester.findByText(label));
        ASSERT_NE(e, nullptr) << label.toStdString();
        const engine::Rect r = tester.globalRect(e);
        EXPECT_GE(r.top(), 0) << label.toStdString();
        EXPECT_LE(r.bottom(), 600) << label.toStdString();
    }
    tapText("Confirm");
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), true);
}

TEST_F(DialogsTest, BannersLogAndShowButAnEmptyOneDoesNothing) {
    dialogs().showBanner("");
    dialogs().showBanner("Saved", BannerLevel::success);
    glance();
    EXPECT_EQ(logs.texts(), (std::vector<std::string>{"[APP] banner: Saved"}));
    EXPECT_TRUE(shows("Saved"));
}

TEST_F(DialogsTest, OnlyWebLinksReachTheBrowserAfterConsent) {
    struct Case {
        QString url;
        bool consent;
        bool launches;
        bool errorBanner;
    };
    const Case cases[] = {
        {"https://www.velquin.test/help", true, true, false},
        {"https://www.velquin.test/help", false, false, false},
        {"file:///etc/passwd", true, false, true},
        {"javascript:alert(1)", true, false, true},
        {"http://", true, false, true},
    };
    for (const Case& c : cases) {
        launched.clear();
        auto task = dialogs().openUrl(c.url);
        settle();
        EXPECT_TRUE(shows("External link"));
        tapText(c.consent ? "Go" : "Cancel");
        ASSERT_TRUE(task.done());
        EXPECT_EQ(!launched.empty(), c.launches) << c.url.toStdString();
        EXPECT_EQ(shows("Unable to contact the platform. Please try again."), c.errorBanner)
            << c.url.toStdString();
        tester.pump(std::chrono::seconds(10));
        settle();
    }
    launcherAnswer = false;
    auto task = dialogs().openUrl("https://www.velquin.test/");
    settle();
    tapText("Go");
    EXPECT_TRUE(shows("Unable to contact the platform. Please try again."))
        << "a launcher that fails is an error too";
}

}  // namespace
}  // namespace velquin
