#pragma once
// A private desktop for the native halves' tests: an Xvfb server and, when asked, a private
// D-Bus session bus, both started by this process and ended when it exits. The one
// QApplication of the process runs on them (xcb platform).

#include <QApplication>

#include <chrono>
#include <functional>
#include <string>

namespace platform::testing {

struct DesktopOptions {
    bool sessionBus = true;
    // Whether the X server offers shared memory images (MIT-SHM).
    bool sharedMemory = true;
};

// Starts what is missing and makes the QApplication on first use; fails the calling test
// (by throwing) when Xvfb or dbus-daemon cannot be started.
QApplication& desktopApp(DesktopOptions options = {});

// The session bus address this process uses (empty without one).
std::string sessionBusAddress();

// Runs the Qt event loop until `done` holds or `timeout` passes; returns `done()`.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace platform::testing
