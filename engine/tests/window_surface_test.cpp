// What an offscreen window shows is the exact drawing of its frames (the real X11 window's, at
// two pixel ratios, is checked with the native plug-ins).
#include <gtest/gtest.h>

#include "engine/testing/window_frames.h"

namespace engine {
namespace {

TEST(WindowSurfaceTest, AnOffscreenWindowShowsItsFramesExactly) {
    ensureGuiApplication();
    window_frames::expectWindowShowsItsFramesExactly(1.0);
}

}  // namespace
}  // namespace engine
