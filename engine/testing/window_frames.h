// Checks that what a window shows is the exact drawing of its frames: whole frames, frames
// drawn again only where they changed, and frames after a resize. The frame may be drawn
// straight into the window's surface; that surface is opaque, so what it shows is each
// premultiplied pixel over black: its colour channels. For tests, on any platform that can
// read a window's pixels back.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <string>

#include "engine/embedding/window_host.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace engine::window_frames {

template <class Done>
inline bool waitFor(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Translucent boxes over nothing, at fractional places (anti-aliased edges), one of them in a
// layer of its own that `step` grows and moves, a rounded clip, and a faded group.
inline ViewPtr scene(int step) {
    const double x = 6.5 + 3.25 * step;
    return make<Stack>(std::vector<ViewPtr>{
        make<Positioned>(Positioned::Insets{4.0, 3.0, {}, {}, 70.0, 40.0},
                         make<ColoredBox>(Color(QColor(30, 140, 90, 200)))),
        make<Positioned>(Positioned::Insets{x, 20.25, {}, {}, 18.5 + step, 13.75},
                         make<RepaintBoundary>(make<ColoredBox>(Color(QColor(200, 40, 30, 150))))),
        make<Positioned>(
            Positioned::Insets{50.0, 30.0, {}, {}, 40.0, 30.0},
            make<ClipRRect>(Radius::circular(9.5), make<ColoredBox>(Color(QColor(20, 60, 220))))),
        make<Positioned>(Positioned::Insets{12.0, 48.5, {}, {}, 33.0, 20.0},
                         make<Opacity>(0.45, make<ColoredBox>(Color(QColor(250, 200, 0))))),
    });
}

// Pixels that differ in their colour channels, as a message (empty when none do).
inline std::string differences(const QImage& shown, const QImage& drawn) {
    if (shown.size() != drawn.size())
        return "the window is " + std::to_string(shown.width()) + "x" +
               std::to_string(shown.height()) + ", the frame " + std::to_string(drawn.width()) +
               "x" + std::to_string(drawn.height());
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if ((p[x] & 0xffffffu) != (q[x] & 0xffffffu) && count++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    return count ? std::to_string(count) + " pixels differ, the first at " + first : "";
}

// Shows a window, changes, resizes it, and checks what it shows after each frame; `unwaited`
// gets the frames drawn without waiting for the window system.
inline void expectWindowShowsItsFramesExactly(double dpr, int* unwaited = nullptr) {
    WindowHost window(Size(120, 90));
    ASSERT_DOUBLE_EQ(window.devicePixelRatio(), dpr);
    int presented = 0;
    QSize presentedSize;
    window.onPresented = [&] {
        ++presented;
        presentedSize = window.size();
    };
    // The window system may tell a shown window more than once, and late, that it is to be
    // drawn whole (Qt on mapping it, then the X server's own expose): each such frame is shown.
    struct Exposures : QObject {
        QWindow* window;
        int count = 0;
        explicit Exposures(QWindow* w) : window(w) { w->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Expose && window->isExposed())
                ++count;
            return false;
        }
    } exposures(&window);
    // Read back over the application's connection to the window system, which may be another
    // than the one the frames went through.
    const auto shown = [&] {
        window.waitUntilShown();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    const auto drawn = [&](Size size, int step) {
        ViewTester t(size, dpr);
        t.pumpView(scene(step));
        return t.render();
    };
    window.setRootView(scene(0));
    window.show();
    ASSERT_TRUE(waitFor([&] { return presented > 0; })) << "nothing presented";
    EXPECT_EQ(differences(shown(), drawn(Size(120, 90), 0)), "") << "the first frame";

    // Frames drawn again only where the moving box was and is.
    bool inPart = false;
    for (int step = 1; step <= 4; ++step) {
        const int before = presented;
        window.setRootView(scene(step));
        ASSERT_TRUE(waitFor([&] { return presented > before; })) << step;
        const QRect area = window.host().lastRasterArea();
        inPart = inPart || (!area.isEmpty() && area.width() < window.width() * dpr);
        EXPECT_EQ(differences(shown(), drawn(Size(120, 90), step)), "") << "step " << step;
    }
    EXPECT_TRUE(inPart) << "every frame was drawn whole";

    // A resize draws the whole frame at the new size; the frames after it in part again.
    int step = 4;
    for (const Size size : {Size(151, 77), Size(90, 101)}) {
        const int before = presented;
        window.resize(int(size.width()), int(size.height()));
        ASSERT_TRUE(waitFor([&] { return presented > before && presentedSize == size.toSize(); }));
        EXPECT_EQ(differences(shown(), drawn(size, step)), "") << size.width();
        const int next = presented;
        step = step == 4 ? 2 : 4;
        window.setRootView(scene(step));
        ASSERT_TRUE(waitFor([&] { return presented > next; }));
        EXPECT_EQ(differences(shown(), drawn(size, step)), "") << size.width() << " after";
    }

    // A frame that changes nothing shows nothing; the window hidden, changed and shown again,
    // or uncovered, shows the whole frame as it is then.
    const Size size(90, 101);
    const auto skipFrame = [&] {
        const int before = presented;
        const int exposed = exposures.count;
        window.host().scheduler().scheduleFrame();
        EXPECT_TRUE(waitFor([&] { return !window.host().scheduler().hasScheduledFrame(); }));
        EXPECT_LE(presented - before, exposures.count - exposed)
            << "a frame that changed nothing was shown";
    };
    skipFrame();
    window.hide();
    step = 1;
    window.setRootView(scene(step));
    const int hidden = presented;
    window.show();
    ASSERT_TRUE(waitFor([&] { return presented > hidden; })) << "shown again";
    EXPECT_EQ(differences(shown(), drawn(size, step)), "") << "shown again";
    skipFrame();
    // Xvfb keeps nothing of a covered window: uncovered, it is told to draw again.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QWindow cover;
        cover.setFlag(Qt::FramelessWindowHint);
        cover.setGeometry(window.geometry());
        cover.show();
        ASSERT_TRUE(waitFor([&] { return cover.isExposed(); }));
        skipFrame();
        const int covered = presented;
        cover.hide();
        EXPECT_TRUE(waitFor([&] { return presented > covered; })) << "not drawn when uncovered";
    }
    EXPECT_EQ(differences(shown(), drawn(size, step)), "") << "uncovered";
    skipFrame();
    const int before = presented;
    window.resize(120, 90);
    ASSERT_TRUE(waitFor([&] { return presented > before && presentedSize == QSize(120, 90); }));
    EXPECT_EQ(differences(shown(), drawn(Size(120, 90), step)), "")
        << "resized after a skipped frame";
    if (unwaited)
        *unwaited = window.unwaitedFrames();
}

}  // namespace engine::window_frames
