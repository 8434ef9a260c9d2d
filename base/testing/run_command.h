#pragma once
// Runs a shell command line for a test and keeps what it printed and how it ended, so the
// tests of velquin-dev commands read one outcome instead of each reading a pipe of its own.
// The command ends with the test, even when the test is killed, and inherits none of its
// descriptors but the standard three.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/spawn.h"

namespace base {

struct CommandOutput {
    std::string text;
    int status = -1;  // exit status; -1 when the command could not start or was killed
};

// `commandLine` is one simple command with its redirections (no lists or pipelines): the
// shell execs it, so the program itself is the test's child and carries its death signal.
inline CommandOutput runCommand(const std::string& commandLine) {
    CommandOutput out;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return out;
    const std::string script = "exec " + commandLine;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!tieToParent(parent))
            ::_exit(127);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return out;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n > 0)
            out.text.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The velquin-dev of this build tree.
inline std::filesystem::path devToolPath() {
#ifdef VELQUIN_BINARY_DIR
    return std::filesystem::path(VELQUIN_BINARY_DIR) / "tools" / "velquin-dev" / "velquin-dev";
#else
    return {};
#endif
}

// Runs velquin-dev with `arguments` (shell words, redirections allowed).
inline CommandOutput runDev(const std::string& arguments) {
    return runCommand(devToolPath().string() + " " + arguments);
}

}  // namespace base
