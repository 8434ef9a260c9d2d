/*
 * Takes an exclusive flock on a file, created if absent, and ties it to an object whose destructor
 * closes the descriptor and so frees the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/file_lock.h"

namespace platform {
namespace {

class PosixFileLock final : public FileLock {
public:
    explicit PosixFileLock(int fd) : fd_(fd) {}
    ~PosixFileLock() override { ::close(fd_); }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<FileLock> lockFileExclusively(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error(path.string() + ": " + std::strerror(errno));
    }
    // LOCK_NB makes a lock held elsewhere an immediate error instead of a wait.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so flock's error is kept first.
        const int error = errno;
        ::close(fd);
        throw std::runtime_error(path.string() + ": " + std::strerror(error));
    }
    (void)!::ftruncate(fd, 0);
    return std::make_unique<PosixFileLock>(fd);
}

}  // namespace platform
