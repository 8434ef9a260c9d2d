// With no tray host on the desktop (a session bus without a StatusNotifierWatcher, and no
// XEmbed tray), "show" answers false: the app must not believe the icon is shown.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/plugins/tests/desktop_session.h"
#include "platform/plugins/tray_plugin.h"

namespace platform {
namespace {

using base::Json;

TEST(TrayNoHostTest, ShowAnswersFalse) {
    testing::desktopApp({.sessionBus = true});
    base::QtExecutor executor;
    engine::ChannelMessenger messenger;
    auto plugin = TrayPlugin::install(messenger);
    const base::ScopedTempDir dir("velquin-tray-nohost");
    const auto icon = dir / "icon.png";
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(icon.string()), "PNG"));

    Json spec = {
        {"id", "velquin"},
        {"icon",
         {{"isTemplate", false}, {"size", 16}, {"position", "leading"}, {"path", icon.string()}}},
        {"toolTip", "Velquin VPN"},
        {"title", ""},
        {"menu",
         Json::array({{{"id", 1024}, {"type", "action"}, {"label", "Show"}, {"enabled", true}}})}};
    auto shown = engine::MethodChannel("tray", messenger).invokeMethod("show", spec);
    ASSERT_TRUE(testing::pumpUntil([&] { return shown.done(); }));
    EXPECT_EQ(shown.result(), Json(false));
}

}  // namespace
}  // namespace platform
