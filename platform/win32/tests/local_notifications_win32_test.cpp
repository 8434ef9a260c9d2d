// Notifications as notification-area balloons: showing one adds the app's icon with the
// balloon, a click on it reports the payload and takes the icon away again.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "platform/local_notifications.h"
#include "platform/win32/tests/win32_testing.h"

namespace platform {
namespace {

constexpr UINT kCallbackMessage = WM_APP + 3;

HWND facilityWindow() {
    return FindWindowExW(HWND_MESSAGE, nullptr, L"VelquinNotificationWindow", nullptr);
}

TEST(LocalNotificationsWin32Test, AClickOnTheBalloonReportsItsPayload) {
    auto notifications = makeSystemLocalNotifications();
    std::mutex mutex;
    std::vector<std::optional<std::string>> responses;
    notifications->initialize({"Velquin VPN", "Velquin.VPN", "", "Open"},
                              [&](std::optional<std::string> payload) {
                                  std::lock_guard lock(mutex);
                                  responses.push_back(std::move(payload));
                              });
    EXPECT_EQ(notifications->launchResponse(), std::nullopt);
    HWND window = facilityWindow();
    ASSERT_NE(window, nullptr);

    notifications->show({1, "Plan expires soon", "Renew within 3 days", "renew"});
    notifications->show({2, "Connected", "Tokyo 2", "home"});
    // The notification area reports the click on the balloon (NOTIFYICON_VERSION_4).
    SendMessageW(window, kCallbackMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
    // A second click has nothing left to report; nor has a balloon that timed out.
    SendMessageW(window, kCallbackMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
    notifications->show({3, "Disconnected", "", "off"});
    SendMessageW(window, kCallbackMessage, 0, MAKELPARAM(NIN_BALLOONTIMEOUT, 1));
    SendMessageW(window, kCallbackMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
    std::lock_guard lock(mutex);
    EXPECT_EQ(responses, (std::vector<std::optional<std::string>>{"home"}));
}

TEST(LocalNotificationsWin32Test, ShowingBeforeInitialisingFails) {
    EXPECT_THROW(makeSystemLocalNotifications()->show({1, "t", "b", "p"}), std::runtime_error);
}

}  // namespace
}  // namespace platform
