// What a real X11 window (Xvfb) shows is the exact drawing of its frames, read back from the X
// server, at a device pixel ratio of 1 and 1.5: the frames are drawn straight into the
// window's shared image there.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "engine/testing/window_frames.h"
#include "platform/plugins/tests/desktop_session.h"

namespace platform {
namespace {

TEST(WindowSurfaceTest, AnX11WindowShowsItsFramesExactly) {
    testing::desktopApp({.sessionBus = false});
    engine::window_frames::expectWindowShowsItsFramesExactly(1.0);
}

TEST(WindowSurfaceTest, AnX11WindowShowsItsFramesExactlyAtAFractionalPixelRatio) {
    // The ratio is read when the application starts: this test needs a process of its own, as
    // ctest runs each.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "the application runs already";
    qputenv("QT_SCALE_FACTOR", "1.5");
    testing::desktopApp({.sessionBus = false});
    engine::window_frames::expectWindowShowsItsFramesExactly(1.5);
}

}  // namespace
}  // namespace platform
