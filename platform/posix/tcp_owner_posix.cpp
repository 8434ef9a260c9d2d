#include "platform/tcp_owner.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

namespace platform {

namespace {

// The inode of the listening socket on 127.0.0.1 (or any address) and `port`.
std::optional<unsigned long> listenerInode(uint16_t port) {
    std::ifstream in("/proc/net/tcp");
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        unsigned address = 0, localPort = 0, state = 0;
        unsigned long uid = 0, timeout = 0, inode = 0;
        // A row with 0100007F:1F90, 0A and inode 12345 gives port 8080 in state LISTEN. Starred
        // fields are not counted, and uid and timeout are read just to reach the inode.
        if (std::sscanf(line.c_str(), " %*d: %8X:%4X %*8X:%*4X %X %*x:%*x %*x:%*x %*x %lu %lu %lu",
                        &address, &localPort, &state, &uid, &timeout, &inode) != 6)
            continue;
        // 0x0A: LISTEN; 0x0100007F: 127.0.0.1 in the kernel's byte order.
        if (state == 0x0A && localPort == port && (address == 0x0100007F || address == 0) &&
            inode != 0)
            return inode;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> loopbackListenerExecutable(uint16_t port) {
    auto inode = listenerInode(port);
    if (!inode)
        return std::nullopt;
    const std::string wanted = "socket:[" + std::to_string(*inode) + "]";
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    std::optional<std::string> found;
    while (!found) {
        dirent* e = ::readdir(proc);
        if (!e)
            break;
        char* end = nullptr;
        unsigned long pid = std::strtoul(e->d_name, &end, 10);
        if (*end != '\0' || pid == 0)
            continue;
        std::string fdPath = std::string("/proc/") + e->d_name + "/fd";
        int fdDir = ::open(fdPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Typically another user's process, whose descriptors may not be listed.
        if (fdDir < 0)
            continue;
        // On success fds owns fdDir, and closedir closes both.
        DIR* fds = ::fdopendir(fdDir);
        if (!fds) {
            ::close(fdDir);
            continue;
        }
        while (dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.')
                continue;
            // The wanted text is at most 29 characters, so a link cut at 63 can never match.
            char target[64];
            ssize_t n = ::readlinkat(fdDir, f->d_name, target, sizeof target - 1);
            if (n > 0 && std::string_view(target, static_cast<size_t>(n)) == wanted) {
                char exe[4096];
                std::string exePath = std::string("/proc/") + e->d_name + "/exe";
                ssize_t m = ::readlink(exePath.c_str(), exe, sizeof exe - 1);
                // If the path cannot be read, the search goes on: another process may share the
                // socket.
                if (m > 0)
                    found = std::string(exe, static_cast<size_t>(m));
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

}  // namespace platform
