// What a real X11 window (Xvfb) shows is the exact drawing of its frames, read back from the X
// server, at a device pixel ratio of 1 and 1.5, and with the window's image in the X server's
// shared memory or not: in shared memory, frames after the first are drawn there without
// waiting for the server, which has read the last one by then.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "engine/testing/window_frames.h"
#include "platform/plugins/tests/desktop_session.h"

namespace platform {
namespace {

TEST(WindowSurfaceTest, AnX11WindowShowsItsFramesExactly) {
    testing::desktopApp({.sessionBus = false});
    int unwaited = 0;
    engine::window_frames::expectWindowShowsItsFramesExactly(1.0, &unwaited);
    EXPECT_GT(unwaited, 0) << "every frame waited for the X server";
}

// These read their setting when the application starts: each needs a process of its own, as
// ctest runs each.
TEST(WindowSurfaceTest, AnX11WindowShowsItsFramesExactlyAtAFractionalPixelRatio) {
    if (QCoreApplication::instance())
        GTEST_SKIP() << "the application runs already";
    qputenv("QT_SCALE_FACTOR", "1.5");
    testing::desktopApp({.sessionBus = false});
    int unwaited = 0;
    engine::window_frames::expectWindowShowsItsFramesExactly(1.5, &unwaited);
    EXPECT_GT(unwaited, 0) << "every frame waited for the X server";
}

TEST(WindowSurfaceTest, AnX11WindowOutsideSharedMemoryShowsItsFramesExactly) {
    if (QCoreApplication::instance())
        GTEST_SKIP() << "the application runs already";
    // Qt then sends the window's pixels over the connection itself.
    qputenv("QT_XCB_NO_MITSHM", "1");
    testing::desktopApp({.sessionBus = false});
    int unwaited = 0;
    engine::window_frames::expectWindowShowsItsFramesExactly(1.0, &unwaited);
    EXPECT_EQ(unwaited, 0);
}

}  // namespace
}  // namespace platform
