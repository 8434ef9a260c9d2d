#pragma once
// What a forked child does before it runs another program, so that it never outlives the
// process that started it and holds none of that process's descriptors: a parent-death signal,
// checked against the parent having ended before it was set, and every descriptor above the
// standard three closed at exec. Header only: the helper service and its tests use it too.
//
// The death signal comes when the thread that forked ends, not only the process: fork from a
// thread that lives as long as the child may run.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace base {

// Marks every descriptor from 3 up close-on-exec; async-signal-safe. Descriptors the child
// dup2()s onto 0, 1 and 2 stay.
inline void closeOnExecAboveStandard() {
    constexpr unsigned kCloseRangeCloexec = 1u << 2;  // CLOSE_RANGE_CLOEXEC, Linux 5.11
    if (::syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec) == 0)
        return;
    rlimit limit{};
    int top = 4096;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < 65536)
        top = static_cast<int>(limit.rlim_cur);
    for (int fd = 3; fd < top; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the child, between fork and exec; async-signal-safe. `parent` is getpid() taken before
// the fork. False when the parent has already ended: the child must then _exit at once.
inline bool tieToParent(pid_t parent, int signal = SIGKILL) {
    ::prctl(PR_SET_PDEATHSIG, signal);
    if (::getppid() != parent)
        return false;
    closeOnExecAboveStandard();
    return true;
}

}  // namespace base
