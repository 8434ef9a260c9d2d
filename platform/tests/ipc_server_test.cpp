// The pipe server's socket folder on Linux: what a killed run left goes, nothing else does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "base/testing/scoped_temp_dir.h"
#include "platform/ipc_server.h"

namespace platform {
namespace {

// A socket bound at `path`; listening when `listens`, else closed at once and its file left.
int boundSocket(const std::filesystem::path& path, bool listens) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    if (listens) {
        EXPECT_EQ(::listen(fd, 1), 0);
        return fd;
    }
    ::close(fd);
    return -1;
}

void age(const std::filesystem::path& path, int seconds) {
    const timespec then{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(IpcServerFolder, BindingSweepsTheSocketsKilledRunsLeftAndNoOthers) {
    base::ScopedTempDir dir("velquin-ipc");
    ::setenv("VELQUIN_IPC_DIR", dir.path().c_str(), 1);
    ::chmod(dir.path().c_str(), 0700);
    const int live = boundSocket(dir / "BrantelCore_live", true);
    boundSocket(dir / "BrantelCore_left", false);
    boundSocket(dir / "BrantelCore_fresh", false);
    boundSocket(dir / "velquin-handover", false);
    for (const char* name : {"BrantelCore_live", "BrantelCore_left", "velquin-handover"})
        age(dir / name, 3600);
    // A plain file of the same family is no socket of ours.
    { std::ofstream(dir / "BrantelCore_file") << "x"; }
    age(dir / "BrantelCore_file", 3600);

    auto server = bindIpcServer(R"(\\.\pipe\BrantelCore_next)");
    EXPECT_FALSE(std::filesystem::exists(dir / "BrantelCore_left"));
    EXPECT_TRUE(std::filesystem::exists(dir / "BrantelCore_live"));   // someone listens
    EXPECT_TRUE(std::filesystem::exists(dir / "BrantelCore_fresh"));  // may not listen yet
    EXPECT_TRUE(std::filesystem::exists(dir / "velquin-handover"));   // another family
    EXPECT_TRUE(std::filesystem::exists(dir / "BrantelCore_file"));
    EXPECT_TRUE(std::filesystem::exists(dir / "BrantelCore_next"));
    // A server that never served takes its socket with it too.
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(dir / "BrantelCore_next"));
    ::close(live);
    ::unsetenv("VELQUIN_IPC_DIR");
}

// A server in another network namespace (a client run under `unshare -n`) is missing from this
// one's socket table, yet it listens: its socket stays.
TEST(IpcServerFolder, BindingKeepsASocketThatListensFromAnotherNetworkNamespace) {
    base::ScopedTempDir dir("velquin-ipc");
    ::setenv("VELQUIN_IPC_DIR", dir.path().c_str(), 1);
    ::chmod(dir.path().c_str(), 0700);
    const auto elsewhere = dir / "BrantelCore_elsewhere";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        char said = 'n';
        if (::unshare(CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, elsewhere.c_str(), sizeof addr.sun_path - 1);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                ::listen(fd, 4) == 0)
                said = 'y';
        }
        (void)!::write(ready[1], &said, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 'n';
    (void)!::read(ready[0], &said, 1);
    ::close(ready[0]);
    if (said == 'y') {
        age(elsewhere, 3600);
        auto server = bindIpcServer(R"(\\.\pipe\BrantelCore_next)");
        EXPECT_TRUE(std::filesystem::exists(elsewhere));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::unsetenv("VELQUIN_IPC_DIR");
    if (said != 'y')
        GTEST_SKIP() << "no network namespace of its own could be made here";
}

}  // namespace
}  // namespace platform
