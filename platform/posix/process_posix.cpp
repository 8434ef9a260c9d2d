/*
 * Starts a program with its output piped back and returns an object that follows it until it ends,
 * next to a few process queries. startProcess() forks, learns over a third pipe whether exec
 * worked, and hands the pid and both read ends to PosixChildProcess. That object runs two threads:
 * one drains the pipes and passes stderr on, the other waits for the exit and publishes the code
 * under mutex_. waitForExit(), exitCode() and terminate() all go by that code.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/spawn.h"
#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

class PosixChildProcess final : public ChildProcess {
public:
    // The pidfd is opened before the reaper starts: until waitpid() has collected the child, its
    // pid cannot pass to another process. The threads start in the body, when the members they use
    // are built.
    PosixChildProcess(pid_t pid, int stdoutFd, int stderrFd, ProcessOptions options)
        : pid_(pid), pidfd_(pidfdOpen(pid)), options_(std::move(options)) {
        reader_ = std::thread([this, stdoutFd, stderrFd] { readOutput(stdoutFd, stderrFd); });
        reaper_ = std::thread([this] { reap(); });
    }

    ~PosixChildProcess() override {
        if (!exitCode()) {
            terminate();
        }
        // Both threads use members of this object, so they must end before it does. The reader
        // ends when both pipes are at end of file.
        reaper_.join();
        reader_.join();
        if (pidfd_ >= 0) {
            ::close(pidfd_);
        }
    }

    int pid() const override { return pid_; }

    bool terminate() override {
        if (exitCode()) {
            return false;
        }
        // Through the pidfd when we have one, so a reused pid is never hit.
        if (pidfd_ >= 0) {
            return ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0;
        }
        return ::kill(pid_, SIGKILL) == 0;
    }

    std::optional<int> waitForExit(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        // The predicate covers an exit before this call as well as spurious wakeups. After a
        // timeout code_ is still empty and is returned that way.
        exited_.wait_for(lock, timeout, [this] { return code_.has_value(); });
        return code_;
    }

    std::optional<int> exitCode() const override {
        std::lock_guard lock(mutex_);
        return code_;
    }

private:
    void reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(mutex_);
        // An exit code stays as it is and a signal becomes its negative number: exit(3) gives 3,
        // SIGKILL (9) gives -9.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        exited_.notify_all();
    }

    void readOutput(int stdoutFd, int stderrFd) {
        pollfd fds[2] = {{stdoutFd, POLLIN, 0}, {stderrFd, POLLIN, 0}};
        int open = 2;
        char buf[4096];
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) {
                    continue;
                }
                // Stdout is read as well, though its bytes are dropped: a full pipe would block
                // the child in its next write. A hang-up without data also comes here and reads 0.
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    // poll() skips a negative descriptor and reports no events for it, so this
                    // pipe drops out while the other goes on.
                    fds[i].fd = -1;
                    --open;
                } else if (i == 1 && options_.onStderr) {
                    options_.onStderr(std::string(buf, static_cast<size_t>(n)));
                }
            }
        }
        for (auto& f : fds) {
            if (f.fd >= 0) {
                ::close(f.fd);
            }
        }
    }

    pid_t pid_;
    int pidfd_;
    ProcessOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable exited_;
    std::optional<int> code_;
    std::thread reader_;
    std::thread reaper_;
};

}  // namespace

std::shared_ptr<ChildProcess> startProcess(const std::string& executable,
                                           const std::vector<std::string>& arguments,
                                           ProcessOptions options) {
    int out[2], err[2], status[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(status, O_CLOEXEC) != 0) {
        throw ProcessStartError(executable, std::strerror(errno), errno);
    }
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        envStrings.emplace_back(*e);
    }
    envStrings.insert(envStrings.end(), options.extraEnvironment.begin(),
                      options.extraEnvironment.end());
    // The pointers are taken only once envStrings is complete, as a growing vector would move its
    // strings. All of this is built before the fork because the child may not allocate.
    std::vector<char*> envp;
    for (auto& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {executable};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    // Read before the fork: in the child, getpid() would give the child's own pid.
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        int e = errno;
        throw ProcessStartError(executable, std::strerror(e), e);
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        if (!base::tieToParent(parent)) {
            ::_exit(127);
        }
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // A descriptor made by dup2 is inherited; one already in place is cleared instead.
        if (options.channel == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (options.channel >= 0)
            ::dup2(options.channel, 3);
        ::execve(executable.c_str(), argv.data(), envp.data());
        int e = errno;
        (void)!::write(status[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ::close(status[1]);
    int childErrno = 0;
    // A successful exec closes the child's close-on-exec write end, so this reads 0 bytes; a
    // failed one sends a whole errno. The parent's own write end has to be closed by now, or the
    // end of file would never come.
    ssize_t n = ::read(status[0], &childErrno, sizeof childErrno);
    ::close(status[0]);
    // No PosixChildProcess exists yet to reap the failed child, so it is collected here and does
    // not stay a zombie.
    if (n == static_cast<ssize_t>(sizeof childErrno)) {
        ::waitpid(pid, nullptr, 0);
        ::close(out[0]);
        ::close(err[0]);
        throw ProcessStartError(executable, std::strerror(childErrno), childErrno);
    }
    return std::make_shared<PosixChildProcess>(pid, out[0], err[0], std::move(options));
}

bool isProcessAlive(int pid) {
    // kill() takes 0 and negative numbers for process groups, not for a single process.
    if (pid <= 0) {
        return false;
    }
    // Signal 0 only checks that the process can be signalled. A zombie that nobody has waited for
    // still counts as alive.
    if (::kill(pid, 0) == 0) {
        return true;
    }
    return errno != ESRCH;  // EPERM: it exists but belongs to someone else
}

int currentProcessId() {
    return static_cast<int>(::getpid());
}

}  // namespace platform
