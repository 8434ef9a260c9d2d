/*
 * Starts display and bus servers as child processes, points this process's environment at them and
 * then builds the QApplication. Each server reports where it can be reached by writing one line to
 * a pipe, which also shows that it is ready. The order matters: Qt reads these variables when the
 * application is constructed, so they must be set by then.
 */
#include "platform/plugins/tests/desktop_session.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/spawn.h"

namespace platform::testing {
namespace {

struct Child {
    pid_t pid = -1;
};

// Outlives the exit handler that ends them.
std::vector<Child>& children() {
    static auto* list = new std::vector<Child>();
    return *list;
}

void endChildren() {
    for (auto& c : children()) {
        if (c.pid > 0) {
            ::kill(c.pid, SIGTERM);
            int status = 0;
            ::waitpid(c.pid, &status, 0);
            // Marks the child as reaped, so a second run of this handler cannot signal a pid that
            // the system has given to another process.
            c.pid = -1;
        }
    }
}

// Starts `argv` with "@fd" in its arguments replaced by the write end of a pipe, reads one
// line from it (the server's answer) and returns it.
std::string startAndReadLine(std::vector<std::string> argv) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    for (auto& a : argv) {
        // With write end 7, "--print-address=@fd" becomes "--print-address=7".
        if (auto at = a.find("@fd"); at != std::string::npos) {
            a.replace(at, 3, std::to_string(fds[1]));
        }
    }
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        if (!base::tieToParent(parent, SIGTERM)) {
            ::_exit(127);
        }
        ::close(fds[0]);
        // The server writes its answer to this one.
        ::fcntl(fds[1], F_SETFD, 0);
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Recorded before the answer is read, so a server that never answers is still ended at exit.
    children().push_back({pid});
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        // The 15 s apply to each wait, not to the whole line.
        if (::poll(&p, 1, 15000) <= 0) {
            break;
        }
        char buf[256];
        ssize_t n = ::read(fds[0], buf, sizeof(buf));
        // End of file comes when the child exits, for example with 127 after a failed exec. It can
        // be seen only because the parent has closed its own write end.
        if (n <= 0) {
            break;
        }
        line.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (line.find('\n') == std::string::npos) {
        throw std::runtime_error("could not start " + argv[0]);
    }
    // Xvfb's "99\n" becomes "99", from which the caller makes the display ":99".
    return line.substr(0, line.find('\n'));
}

std::string& busAddress() {
    static std::string address;
    return address;
}

}  // namespace

QApplication& desktopApp(DesktopOptions options) {
    // Never destroyed: Qt's own statics are gone by the time exit handlers run.
    static QApplication* app = nullptr;
    // The first successful call fixes the desktop; options passed later have no effect.
    if (app != nullptr) {
        return *app;
    }
    std::atexit(endChildren);
    std::vector<std::string> xvfb = {"Xvfb",         "-displayfd", "@fd", "-screen", "0",
                                     "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    if (!options.sharedMemory) {
        xvfb.insert(xvfb.end(), {"-extension", "MIT-SHM"});
    }
    std::string display = startAndReadLine(xvfb);
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    if (options.sessionBus) {
        busAddress() = startAndReadLine(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=@fd"});
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress().c_str(), 1);
    } else {
        // No bus at all: nothing can host a tray icon.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velquin-test-bus", 1);
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    ::unsetenv("XDG_CURRENT_DESKTOP");
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "velquin-plugin-test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    return *app;
}

std::string sessionBusAddress() {
    return busAddress();
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so it is checked at least once, and a result
    // reached in the last round of events still counts.
    while (!done()) {
        if (clock.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace platform::testing
