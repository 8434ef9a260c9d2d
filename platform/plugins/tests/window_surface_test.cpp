// What a real X11 window (Xvfb) shows is the exact drawing of its frames, read back from the X
// server, at a device pixel ratio of 1 and 1.5, and with the window's image in the X server's
// shared memory or not: in shared memory, frames after the first are drawn there without
// waiting for the server, which has read the last one by then.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "engine/embedding/x11_presenter.h"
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

TEST(WindowSurfaceTest, AnX11ServerWithoutSharedMemoryShowsTheFramesThroughQt) {
    if (QCoreApplication::instance())
        GTEST_SKIP() << "the application runs already";
    testing::desktopApp({.sessionBus = false, .sharedMemory = false});
    QWindow probe;
    probe.resize(20, 20);
    probe.show();
    ASSERT_TRUE(testing::pumpUntil([&] { return probe.isExposed(); }));
    EXPECT_EQ(engine::X11Presenter::create(uint32_t(probe.winId())), nullptr);
    probe.hide();
    int unwaited = 0;
    engine::window_frames::expectWindowShowsItsFramesExactly(1.0, &unwaited);
    EXPECT_EQ(unwaited, 0);
}

// The X server reads a shared image when it handles the request to show it. While another
// client holds the server, that request waits; the image is handed out for the next frame only
// once it has been read, and the window shows the frame as it was when shown.
TEST(WindowSurfaceTest, AFrameIsDrawnOnlyIntoAnImageTheServerHasRead) {
    testing::desktopApp({.sessionBus = false});
    QWindow window;
    window.resize(64, 48);
    window.show();
    ASSERT_TRUE(testing::pumpUntil([&] { return window.isExposed(); }));
    const auto id = uint32_t(window.winId());
    auto presenter = engine::X11Presenter::create(id);
    ASSERT_NE(presenter, nullptr);
    const QSize size(64, 48);
    QImage* image = presenter->image(size);
    ASSERT_NE(image, nullptr);
    image->fill(QColor(200, 0, 0));

    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    xcb_grab_server(other);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    ASSERT_TRUE(presenter->present(QRect(QPoint(), size)));
    EXPECT_FALSE(presenter->ready()) << "read while the server handled no request of ours";
    std::atomic<bool> asking = false, handedOut = false;
    std::thread next([&] {
        asking = true;
        QImage* again = presenter->image(size);
        handedOut = true;
        if (again)
            again->fill(QColor(0, 0, 200));
    });
    while (!asking)
        std::this_thread::yield();
    // Bounds only how long a wrong hand-out has to show itself.
    for (int i = 0; i < 50 && !handedOut; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(handedOut) << "the image was handed out before the server read it";
    xcb_ungrab_server(other);
    xcb_flush(other);
    next.join();
    EXPECT_EQ(presenter->waits(), 1);
    EXPECT_TRUE(presenter->ready());

    auto* shown = xcb_get_image_reply(
        other, xcb_get_image(other, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, 64, 48, ~0u), nullptr);
    ASSERT_NE(shown, nullptr);
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(shown));
    int red = 0;
    for (int i = 0; i < 64 * 48; ++i)
        red += (pixels[i] & 0xffffffu) == 0xc80000u;
    std::free(shown);
    xcb_disconnect(other);
    EXPECT_EQ(red, 64 * 48) << "the window does not show the frame as it was shown";
    EXPECT_FALSE(presenter->failed());
}

}  // namespace
}  // namespace platform
