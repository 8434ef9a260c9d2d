#include "app/core/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/common/util/path.h"
#include "app/common/util/print.h"

namespace velquin {

SingleInstanceLock& SingleInstanceLock::instance() {
    static SingleInstanceLock lock;
    return lock;
}

SingleInstanceLock::SingleInstanceLock()
    : resolvePath(
          []() -> base::Task<std::string> { co_return co_await appPath().lockFilePath(); }) {}

base::Task<bool> SingleInstanceLock::acquire() {
    if (fd_ >= 0) {
        co_return true;
    }
    std::string error;
    try {
        std::string path = co_await resolvePath();
        // A first start has no home folder yet: make it, so the lock can exist.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = path + ": " + std::strerror(errno);
        } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
        } else {
            // Emptied only once it is ours: the holder's file is not touched.
            (void)!::ftruncate(fd, 0);
            fd_ = fd;
            co_return true;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    commonPrint.log("single instance lock acquire failed " + error, base::LogLevel::warning);
    co_return false;
}

}  // namespace velquin
