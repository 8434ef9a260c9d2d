#pragma once
// Plays a test in a forked child that starts processes and is then killed with SIGKILL, and
// tells what it left behind: the processes it started that still run, and whether anything
// still holds a descriptor it inherited from the test (as a test's output pipe, which keeps
// ctest waiting as long as one holder lives).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace base::testing {

struct Leftovers {
    bool started = false;   // the child started its processes and reported them
    bool killed = false;    // the child ended by SIGKILL
    int survivors = 0;      // processes it started that still ran at the bound
    bool heldOpen = false;  // a descriptor inherited from the test was still open
    int inherited = 0;      // processes that held that descriptor while they ran
    std::vector<int> pids;  // what it reported
    int child = -1;         // the child that played the test
};

// `start` runs in the child and gives the ids of the processes it started. Each survivor is
// killed before this returns, so a failing test leaves nothing either.
inline Leftovers killParentMidRun(const std::function<std::vector<int>()>& start,
                                  std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    Leftovers result;
    int report[2], go[2], held[2];
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0 || ::pipe(held) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::close(go[1]);
        ::close(held[0]);
        // held[1] stays open without close-on-exec, as an inherited output pipe would.
        std::vector<int> pids;
        try {
            pids = start();
        } catch (const std::exception&) {
            pids.clear();
        }
        const int count = static_cast<int>(pids.size());
        (void)!::write(report[1], &count, sizeof count);
        if (count > 0)
            (void)!::write(report[1], pids.data(), sizeof(int) * pids.size());
        char c;
        (void)!::read(go[0], &c, 1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    ::close(report[1]);
    ::close(go[0]);
    ::close(held[1]);
    result.child = child;
    int count = 0;
    if (child > 0 && ::read(report[0], &count, sizeof count) == sizeof count && count > 0) {
        result.pids.resize(static_cast<std::size_t>(count));
        const auto bytes = static_cast<ssize_t>(sizeof(int) * result.pids.size());
        result.started = ::read(report[0], result.pids.data(), bytes) == bytes;
    }
    // Opened while the child still lives, so that no id can have been reused.
    std::vector<int> pidfds;
    struct stat pipeStat {};
    ::fstat(held[0], &pipeStat);
    const std::string pipeName = "pipe:[" + std::to_string(pipeStat.st_ino) + "]";
    for (int pid : result.pids) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0)
            pidfds.push_back(fd);
        std::error_code ec;
        const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
        for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(entry.path(), linkError).string() == pipeName) {
                ++result.inherited;
                break;
            }
        }
    }
    ::close(go[1]);
    int status = 0;
    if (child > 0) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<bool> ended(pidfds.size(), false);
    bool closed = false;
    for (;;) {
        std::vector<pollfd> watched;
        for (std::size_t i = 0; i < pidfds.size(); ++i)
            if (!ended[i])
                watched.push_back({pidfds[i], POLLIN, 0});
        if (!closed)
            watched.push_back({held[0], POLLIN, 0});
        if (watched.empty())
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0 &&
            errno != EINTR)
            break;
        for (const pollfd& p : watched) {
            if (p.revents == 0)
                continue;
            if (p.fd == held[0]) {
                char sink[256];
                if (::read(held[0], sink, sizeof sink) <= 0)
                    closed = true;
                continue;
            }
            for (std::size_t i = 0; i < pidfds.size(); ++i)
                if (pidfds[i] == p.fd)
                    ended[i] = true;
        }
    }
    result.heldOpen = !closed;
    for (std::size_t i = 0; i < pidfds.size(); ++i) {
        if (!ended[i]) {
            ++result.survivors;
            ::syscall(SYS_pidfd_send_signal, pidfds[i], SIGKILL, nullptr, 0);
        }
        ::close(pidfds[i]);
    }
    ::close(report[0]);
    ::close(held[0]);
    return result;
}

// The id of a process that has ended and been reaped: what a killed run's leftovers are named
// for. Ids are handed out in turn, so it is not soon given to another.
inline pid_t endedProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace base::testing
