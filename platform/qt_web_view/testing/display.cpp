#include "platform/qt_web_view/testing/display.h"

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/spawn.h"

namespace platform::testing {

namespace {

namespace fs = std::filesystem;

bool taken(int n) {
    return fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
           fs::exists("/tmp/.X" + std::to_string(n) + "-lock");
}

}  // namespace

PrivateDisplay::PrivateDisplay() {
    for (int n = 140; n < 200 && pid_ == 0; ++n) {
        if (taken(n))
            continue;
        const std::string display = ":" + std::to_string(n);
        std::vector<std::string> args = {"Xvfb",         display,     "-screen", "0",
                                         "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0)
            break;
        if (pid == 0) {
            // The display goes with the process, also when it crashes.
            if (!base::tieToParent(parent, SIGTERM))
                _exit(1);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        bool exited = false;
        for (int i = 0; i < 100 && !exited; ++i) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                pid_ = pid;
                setenv("DISPLAY", display.c_str(), 1);
                setenv("QT_QPA_PLATFORM", "xcb", 1);
                // No buses: the engine needs neither.
                setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
                setenv("DBUS_SYSTEM_BUS_ADDRESS", "disabled:", 1);
                return;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
                    failure_ = "Xvfb is not installed";
                    return;
                }
                exited = true;  // lost the race for the number: the next one
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!exited) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    failure_ = "no Xvfb display could be started";
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ != 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace platform::testing
