// A press, a slide and a release as real mouse events on a window pick a popup menu entry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include "base/qt_executor.h"
#include "engine/embedding/window_host.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/popup_anchor.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::ViewPtr;

// Runs the real event loop in slices of up to 10 ms until the condition holds or the time is up.
// The condition is tested once more at the end, so the result reflects the last events processed.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// For waits without a condition to test: it keeps events and animations running for the given
// time.
void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The centre of the text `label` in window coordinates, if it is built and laid out.
std::optional<Offset> centreOfText(engine::BuildContext* root, const QString& label) {
    std::optional<Offset> found;
    // Walks depth first and stops at the first laid-out match. The whole plain text has to equal
    // the label. A match that isn't laid out yet leaves the result empty, which lets waitFor()
    // poll until it is.
    std::function<void(engine::Element&)> walk = [&](engine::Element& e) {
        if (found) {
            return;
        }
        if (auto* t = dynamic_cast<const engine::RichText*>(&e.view());
            t && t->config.text.toPlainText() == label) {
            if (auto* box = dynamic_cast<engine::RenderBox*>(e.findRenderObject());
                box && box->hasSize() && box->attached()) {
                found =
                    box->localToGlobal(Offset(box->size().width() / 2, box->size().height() / 2));
            }
            return;
        }
        e.visitChildren(walk);
    };
    if (root) {
        walk(*root);
    }
    return found;
}

// `at` is in window coordinates. `buttons` is the state after the event, so a press and the moves
// of a drag pass the left button and the release passes none. sendEvent() delivers at once, so the
// event can live on the stack.
void send(engine::WindowHost& window, QEvent::Type type, Offset at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, window.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &e);
}

TEST(PopupWindowTest, AMousePressSlidesOntoAnEntryAndPicksIt) {
    // Qt needs its application object before a window can be created.
    testing::ensureQtApp();
    base::QtExecutor executor;
    // The menu's callbacks refer to this list. It is declared before the window, so it is
    // destroyed after it.
    std::vector<QString> picked;
    auto rootKey = engine::globalKey();
    engine::Navigator::Options o;
    o.onGenerateRoute = [&](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [&](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                const engine::DoubleAnimationPtr&) -> ViewPtr {
                auto anchor = make<PopupAnchor>(
                    [](std::function<void()> open) {
                        PressRegion::Options p;
                        p.onPressed = open;
                        return make<PressRegion>(
                            p, make<engine::SizedBox>(80.0, 40.0, engine::text("Options")));
                    },
                    [&](engine::BuildContext&) -> ViewPtr {
                        std::vector<PopupMenuItemPtr> items;
                        for (QString label : {"Share", "Rename", "Remove"}) {
                            PopupMenuItem item;
                            item.label = label;
                            // The label is copied because the loop variable is gone by the time an
                            // entry is picked; the list is shared by reference.
                            item.onPressed = [&picked, label] { picked.push_back(label); };
                            items.push_back(PopupMenuItem::make(std::move(item)));
                        }
                        return make<PopupMenu>(items);
                    });
                return make<engine::Align>(engine::Alignment::center(), anchor);
            },
            s);
    };
    engine::WindowHost window(engine::Size(480, 400));
    window.setRootView(make<engine::KeyedSubtree>(
        make<MediaQuery>(
            MediaQueryData{},
            make<Theme>(ThemeData::create(), make<engine::Directionality>(
                                                 engine::TextDirection::ltr,
                                                 make<UiLocalizationsScope>(
                                                     std::make_shared<test_support::EnglishTexts>(),
                                                     make<engine::Navigator>(o))))),
        rootKey));
    window.show();
    // The first frame comes from the event loop, so the button's text has no position until some
    // events have run.
    ASSERT_TRUE(
        waitFor([&] { return centreOfText(rootKey->currentContext(), "Options").has_value(); }));
    const Offset anchor = *centreOfText(rootKey->currentContext(), "Options");

    // The button stays down from here to the release at the end. The menu has to appear on the
    // press alone, or there would be nothing to slide onto.
    send(window, QEvent::MouseButtonPress, anchor, Qt::LeftButton);
    ASSERT_TRUE(
        waitFor([&] { return centreOfText(rootKey->currentContext(), "Rename").has_value(); }));
    settle(600);  // the opening has run its course
    // Measured after the wait, since entries can still move while the popup opens.
    const Offset target = *centreOfText(rootKey->currentContext(), "Rename");
    // Six evenly spaced moves, the first a sixth of the way and the last exactly on the target.
    // Dividing by 6.0 keeps the fraction; whole numbers would give 0 until the last step.
    for (int step = 1; step <= 6; ++step) {
        send(window, QEvent::MouseMove, anchor + (target - anchor) * (step / 6.0), Qt::LeftButton);
        settle(20);
    }
    send(window, QEvent::MouseButtonRelease, target, Qt::NoButton);
    // Returns as soon as the callback has run, with no extra time for closing. The last check
    // therefore requires the popup to be out of the tree by then.
    ASSERT_TRUE(waitFor([&] { return !picked.empty(); }));
    EXPECT_EQ(picked, std::vector<QString>{"Rename"});
    EXPECT_FALSE(centreOfText(rootKey->currentContext(), "Rename").has_value())
        << "the popup stayed";
}

}  // namespace
}  // namespace orlith
