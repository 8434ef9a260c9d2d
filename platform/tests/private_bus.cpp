/*
 * Runs a dbus-daemon for the length of a test and hands out its address. The constructor writes a
 * configuration into a new temporary folder, forks the daemon and reads the address from a pipe,
 * so the bus is listening once construction succeeds. The destructor stops the daemon and then
 * deletes the folder.
 */
#include "platform/tests/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/spawn.h"

namespace platform::testing {

void ensureCoreApplication() {
    if (QCoreApplication::instance() != nullptr)
        return;
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "platform-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

PrivateBus::PrivateBus() {
    char tmpl[] = "/tmp/velquin-bus-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        throw std::runtime_error("cannot make the bus folder");
    dir_ = tmpl;
    const auto config = dir_ / "bus.conf";
    // The stream is a temporary: the file is flushed and closed at the end of this statement,
    // before the daemon reads it. The policy lets clients own any name, as the doubles do.
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)"
        << (dir_ / "bus").string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("cannot make a pipe");
    const std::string configArg = "--config-file=" + config.string();
    const std::string printArg = "--print-address=" + std::to_string(fds[1]);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        if (!base::tieToParent(parent))
            _exit(127);
        close(fds[0]);
        // The daemon writes its address to this one.
        fcntl(fds[1], F_SETFD, 0);
        // Its notes (such as a refused fd limit) are no test output.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nosyslog", configArg.c_str(),
               printArg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy open, a daemon that dies early would never show as end of file below.
    close(fds[1]);
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    char buf[512];
    // The address may come in pieces, so reading goes on to the newline. The ten seconds apply to
    // each wait.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (line.find('\n') == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child is ended and reaped
        // here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("dbus-daemon did not start (is the dbus package installed?)");
    }
    address_ = line.substr(0, line.find('\n'));
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

}  // namespace platform::testing
