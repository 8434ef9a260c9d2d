/*
 * Forks an Xvfb child, waits for the display number it writes to a pipe, then changes this
 * process's environment. The object must therefore exist before the Qt application, which reads
 * DISPLAY and QT_QPA_PLATFORM when it is made. Afterwards either pid_ holds the running server,
 * which the destructor ends and reaps, or failure_ holds the reason there is none.
 */
#include "platform/qt_web_view/testing/display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/spawn.h"

namespace platform::testing {

PrivateDisplay::PrivateDisplay() {
    // Xvfb picks a free number itself and writes it to the pipe, so displays started at the
    // same time by parallel tests never take the same number.
    int number[2];
    if (pipe2(number, O_CLOEXEC) != 0) {
        failure_ = "no Xvfb display could be started";
        return;
    }
    std::string fd = std::to_string(number[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,          "-screen",
                                     "0",    "1280x1024x24", "-nolisten", "tcp"};
    // Built before the fork, as the child of a threaded process should not allocate memory.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The display goes with the process, also when it crashes.
        if (!base::tieToParent(parent, SIGTERM) || fcntl(number[1], F_SETFD, 0) != 0)
            _exit(1);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // While this copy of the write end stayed open, a child that died early would give no end of
    // file, and the poll would wait out its 20 seconds.
    close(number[1]);
    std::string said;
    if (pid > 0) {
        pollfd readable{number[0], POLLIN, 0};
        // The number may arrive in pieces, so only the newline completes it: "99\n" becomes
        // display ":99".
        while (said.find('\n') == std::string::npos && poll(&readable, 1, 20000) > 0) {
            char chunk[32];
            const ssize_t n = read(number[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            said.append(chunk, static_cast<std::size_t>(n));
        }
    }
    close(number[0]);
    if (pid > 0 && said.find('\n') != std::string::npos) {
        pid_ = pid;
        const std::string display = ":" + said.substr(0, said.find('\n'));
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // No buses: the engine needs neither.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "disabled:", 1);
        return;
    }
    int status = 0;
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    // A child that has already exited keeps its status despite the signal, so the 127 left by a
    // failed execvp is still seen here.
    failure_ = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127
                   ? "Xvfb is not installed"
                   : "no Xvfb display could be started";
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ != 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace platform::testing
