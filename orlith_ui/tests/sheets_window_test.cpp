// Sheets in a real window, driven by Qt wheel and mouse events.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include "base/qt_executor.h"
#include "engine/embedding/window_host.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/side_sheet.h"
#include "orlith_ui/snap_sheet.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

// Handles events for at least the given time. An exception thrown while a frame is built leaves
// through this call, which the last test relies on.
void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Handles events until the condition holds or 5 s have passed. The condition is asked again at the
// end, so one that came true in the last round counts. It runs many times and should have no side
// effects.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Follows Qt's convention: a move names no button of its own, and buttons holds those down after
// the event. A press therefore passes the left button and a release passes none. Sending is
// immediate, and the short event round afterwards lets the window react.
void mouse(engine::WindowHost& w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w.mapToGlobal(at),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One notch of the wheel turned towards the user (the content moves up).
void wheelDown(engine::WindowHost& w, QPointF at) {
    // Qt counts 120 units of angle for one notch, negative when turned towards the user. The pixel
    // delta stays empty, as with a plain mouse wheel.
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &e);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs a real window on Qt's event loop, so time passes by itself. Tests wait for a condition with
// waitFor, or use spin where something must stay unchanged.
class SheetsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object must exist before the executor and the windows that use its event
        // loop.
        orlith::testing::ensureQtApp();
        executor_ = std::make_unique<base::QtExecutor>();
    }

    // A navigator filling the window, its home page recording its context.
    void showNavigator(engine::WindowHost& window, engine::Size size, bool withTexts = true) {
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) {
                    return make<engine::Builder>([this](engine::BuildContext& c) -> ViewPtr {
                        home = &c;
                        return make<engine::SizedBox>(std::nullopt, std::nullopt);
                    });
                },
                s);
        };
        // The media data is fixed when the tree is built, so the size passed in should match the
        // window's.
        MediaQueryData media;
        media.size = size;
        ViewPtr tree = make<MediaQuery>(
            media, make<Theme>(ThemeData::create(),
                               make<engine::Directionality>(engine::TextDirection::ltr,
                                                            make<engine::Navigator>(o))));
        // Leaving out the texts scope gives a tree in which looking up the kit's texts fails, as
        // the last test needs.
        window.setRootView(withTexts ? make<UiLocalizationsScope>(
                                           std::make_shared<test_support::EnglishTexts>(), tree)
                                     : tree);
        // Frames after the first run only while the window can be seen.
        window.show();
        // The page is built by a frame, not by setRootView. Waiting here means navigator() can
        // follow home once this has succeeded.
        ASSERT_TRUE(waitFor([&] { return home != nullptr; }));
    }
    engine::NavigatorState* navigator() { return engine::Navigator::of(*home); }
    // Maps the box through every transform up to the root, so the sliding and scaling of a sheet
    // count. The key must be mounted, which callers check through currentContext() first.
    static double topOf(const std::shared_ptr<const engine::GlobalKey<>>& key) {
        auto* box = dynamic_cast<engine::RenderBox*>(key->currentContext()->findRenderObject());
        return box->getTransformTo(nullptr)
            .mapRect(engine::Rect(engine::Offset(), box->size()))
            .top();
    }

    engine::BuildContext* home = nullptr;
    // Belongs to the fixture and so outlives the windows, which the tests hold as locals.
    std::unique_ptr<base::QtExecutor> executor_;
};

TEST_F(SheetsWindowTest, AWheelOverASheetListStepsTheSheetOneStop) {
    engine::WindowHost window(engine::Size(400, 1000));
    showNavigator(window, engine::Size(400, 1000));
    auto key = engine::globalKey();
    engine::ScrollControllerPtr list;
    navigator()->push(std::make_shared<SnapSheetRoute>(
        "Close",
        [&](engine::BuildContext&, const engine::ScrollControllerPtr& c) {
            list = c;
            engine::ScrollViewOptions o;
            o.controller = c;
            return make<engine::KeyedSubtree>(
                make<engine::ListView>(
                    engine::SliverChildBuilderDelegate{[](engine::BuildContext&, int) {
                                                           return make<engine::SizedBox>(
                                                               engine::kInfinity, 50.0);
                                                       },
                                                       60},
                    50.0, std::nullopt, o),
                key);
        },
        colors::black.withAlpha(0.4f)));
    // Resting at the lower stop (562.5 high).
    ASSERT_TRUE(waitFor([&] { return key->currentContext() && std::abs(topOf(key) - 437.5) < 1; }));
    // A scrolled list takes the notch alone: the sheet stays where it is.
    list->jumpTo(100);
    // Gives the jump time to be laid out before the wheel event arrives.
    spin(50);
    wheelDown(window, QPointF(200, 800));
    EXPECT_TRUE(waitFor([&] { return list->position()->pixels() == 150; }));
    // Gives a sheet that wrongly reacted time to move before its position is checked, and outlasts
    // the 0.5 s wheel pause so that the next notch counts.
    spin(600);
    EXPECT_NEAR(topOf(key), 437.5, 1);
    // At the list's top the notch steps the sheet.
    list->jumpTo(0);
    spin(50);
    wheelDown(window, QPointF(200, 800));
    // Up to the upper stop (900 high); the list stays at its top.
    EXPECT_TRUE(waitFor([&] { return std::abs(topOf(key) - 100) < 1; }));
    // The wait above ends as soon as the top comes near 100. Running on for 300 ms shows that the
    // sheet rests there and the list has not started to scroll.
    spin(300);
    EXPECT_NEAR(topOf(key), 100, 1);
    EXPECT_EQ(list->position()->pixels(), 0);
}

TEST_F(SheetsWindowTest, ADragToTheRightClosesASideSheet) {
    engine::WindowHost window(engine::Size(1100, 700));
    showNavigator(window, engine::Size(1100, 700));
    auto route = std::make_shared<ModalSideSheetRoute>(
        [](engine::BuildContext&) { return make<engine::SizedBox>(std::nullopt, std::nullopt); },
        true, colors::black.withAlpha(0.3f), "Close", "Close the sheet");
    navigator()->push(route);
    // The drag starts only once the sheet is at rest, with its left edge at 1100 - 440 = 660, so
    // that the press at 800 lands on it. The animation is checked for null before its status is
    // read.
    ASSERT_TRUE(waitFor([&] {
        return route->animation() &&
               route->animation()->status() == engine::AnimationStatus::completed;
    }));
    // The sheet is 440 wide at the right edge; drag it most of its width to the right.
    mouse(window, QEvent::MouseButtonPress, QPointF(800, 350), Qt::LeftButton);
    // Moves in steps of 15 up to 1080, a travel of 280 from the press, or about 0.64 of the
    // sheet's width. The short spin between steps spreads the drag over time, as a hand would.
    for (int x = 810; x <= 1080; x += 15) {
        mouse(window, QEvent::MouseMove, QPointF(x, 350), Qt::LeftButton);
        spin(10);
    }
    mouse(window, QEvent::MouseButtonRelease, QPointF(1080, 350), Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return !route->isActive(); }));
}

// A tree without the kit's texts cannot label the sheet's route: the frame that builds it
// fails with that error, and the window still closes cleanly.
TEST_F(SheetsWindowTest, ASideSheetInATreeWithoutTheKitsTextsFailsItsFrameAndTheWindowCloses) {
    // Held by pointer so that the test can destroy the window itself, after the failed frame and
    // before the route.
    auto window = std::make_unique<engine::WindowHost>(engine::Size(1100, 700));
    showNavigator(*window, engine::Size(1100, 700), false);
    auto route = std::make_shared<ModalSideSheetRoute>(
        [](engine::BuildContext&) { return make<engine::SizedBox>(std::nullopt, std::nullopt); },
        true, colors::black.withAlpha(0.3f), "Close", "Close the sheet");
    navigator()->push(route);
    EXPECT_THROW(spin(100), std::logic_error);
    // The window goes first and takes the navigator's tree with it. The test's own pointer keeps
    // the route alive until that is done.
    window.reset();
    route.reset();
}

}  // namespace
}  // namespace orlith
