/*
 * Performs file work through POSIX calls and std::filesystem, throwing errors as FileError except
 * in exists, which drops them. readIfExists and writeAtomic are built on the virtual operations,
 * so they run the same over the disk or over the fault-injecting wrapper. That wrapper updates its
 * faults and counters under a mutex, then calls the inner object with the mutex released.
 */
#include "base/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <utility>

namespace base {

namespace fs = std::filesystem;

namespace {

// Reads errno, so call it before another system call can overwrite it. The generic category lets
// codes compare with std::errc values.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Closes a descriptor on every path out.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

FileError::FileError(std::error_code code, const std::string& operation, fs::path path)
    : std::system_error(code, operation + " " + path.string()),
      operation_(operation),
      path_(std::move(path)) {}

// Tries the read and sorts out the error afterwards; with a separate exists check the file could
// vanish between the two calls.
std::optional<std::string> FileOps::readIfExists(const fs::path& path) {
    try {
        return readAll(path);
    } catch (const FileError& e) {
        if (e.code() == std::errc::no_such_file_or_directory) {
            return std::nullopt;
        }
        throw;
    }
}

void FileOps::writeAtomic(const fs::path& path, std::string_view data) {
    fs::path tmp = path;
    // Appending keeps the temporary beside the target, a.json.tmp next to a.json, because rename
    // cannot cross file systems.
    tmp += ".tmp";
    try {
        writeAll(tmp, data);
        // Must precede the rename: otherwise a crash could leave the target's name on content that
        // never reached the disk.
        sync(tmp);
        rename(tmp, path);
    } catch (...) {
        try {
            remove(tmp);
        } catch (...) {
            // The original error is the one worth reporting.
        }
        // The inner handler has finished by now, so this rethrows the error that stopped the save,
        // not one from remove.
        throw;
    }
    // Makes the rename itself durable; the new content is in place either way.
    try {
        sync(path.has_parent_path() ? path.parent_path() : fs::path("."));
    } catch (const FileError&) {
    }
}

std::string RealFileOps::readAll(const fs::path& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        throw FileError(lastError(), "read", path);
    }
    std::string out;
    char buf[65536];
    // Runs until read returns 0, so short reads do no harm: 70000 bytes may arrive as 65536, then
    // 4464, then 0.
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(lastError(), "read", path);
        }
        if (n == 0) {
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

void RealFileOps::writeAll(const fs::path& path, std::string_view data) {
    Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (f.fd < 0) {
        throw FileError(lastError(), "write", path);
    }
    size_t done = 0;
    // write may take fewer bytes than offered: of 10, perhaps 6 now and 4 on the next pass. Empty
    // data skips the loop and leaves an empty file.
    while (done < data.size()) {
        ssize_t n = ::write(f.fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(lastError(), "write", path);
        }
        done += static_cast<size_t>(n);
    }
    // Takes the descriptor from the guard so it is closed only once, here, where an error reported
    // by close can still be thrown.
    int fd = std::exchange(f.fd, -1);
    if (::close(fd) != 0) {
        throw FileError(lastError(), "write", path);
    }
}

void RealFileOps::rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw FileError(lastError(), "rename", from);
    }
}

bool RealFileOps::remove(const fs::path& path) {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) {
        throw FileError(ec, "remove", path);
    }
    return removed;
}

bool RealFileOps::exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void RealFileOps::createDirectories(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        throw FileError(ec, "create folder", path);
    }
}

std::vector<fs::path> RealFileOps::list(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::path> out;
    // A failed open or increment sets ec and ends the loop; the check after it throws, so a
    // partial listing is never returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        out.push_back(it->path());
    }
    if (ec) {
        throw FileError(ec, "list", dir);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void RealFileOps::sync(const fs::path& path) {
    // Read-only access is enough for fsync and also opens folders, which writeAtomic needs for the
    // parent.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0 || ::fsync(f.fd) != 0) {
        throw FileError(lastError(), "sync", path);
    }
}

uint64_t RealFileOps::fileSize(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) {
        throw FileError(ec, "size", path);
    }
    return size;
}

RealFileOps& RealFileOps::instance() {
    static RealFileOps ops;
    return ops;
}

FaultyFileOps::FaultyFileOps(FileOps& inner) : inner_(inner) {}

void FaultyFileOps::failRenames(int times, std::errc code) {
    std::lock_guard lock(mutex_);
    renameFailures_ = times;
    renameCode_ = code;
}

void FaultyFileOps::failReads(int times, std::errc code) {
    std::lock_guard lock(mutex_);
    readFailures_ = times;
    readCode_ = code;
}

void FaultyFileOps::setDiskFull(uint64_t freeBytes) {
    std::lock_guard lock(mutex_);
    freeBytes_ = freeBytes;
}

void FaultyFileOps::clearDiskFull() {
    std::lock_guard lock(mutex_);
    freeBytes_.reset();
}

void FaultyFileOps::clearFaults() {
    std::lock_guard lock(mutex_);
    renameFailures_ = 0;
    readFailures_ = 0;
    freeBytes_.reset();
}

int FaultyFileOps::renameCalls() const {
    std::lock_guard lock(mutex_);
    return renameCalls_;
}

int FaultyFileOps::writeCalls() const {
    std::lock_guard lock(mutex_);
    return writeCalls_;
}

// After failReads(2), two calls throw and the third reaches inner_. An injected
// no_such_file_or_directory becomes nullopt in readIfExists.
std::string FaultyFileOps::readAll(const fs::path& path) {
    {
        std::lock_guard lock(mutex_);
        if (readFailures_ > 0) {
            --readFailures_;
            throw FileError(std::make_error_code(readCode_), "read", path);
        }
    }
    return inner_.readAll(path);
}

// With 10 bytes free, a write of 4 leaves 6; a following write of 8 stores 6 bytes, leaves 0 and
// throws. Removing or overwriting files gives no room back.
void FaultyFileOps::writeAll(const fs::path& path, std::string_view data) {
    std::optional<uint64_t> room;
    {
        std::lock_guard lock(mutex_);
        ++writeCalls_;
        if (freeBytes_) {
            room = *freeBytes_;
            *freeBytes_ -= std::min<uint64_t>(*freeBytes_, data.size());
        }
    }
    if (room && *room < data.size()) {
        inner_.writeAll(path, data.substr(0, static_cast<size_t>(*room)));
        throw FileError(std::make_error_code(std::errc::no_space_on_device), "write", path);
    }
    inner_.writeAll(path, data);
}

// Injected failures are counted too. In writeAtomic such a failure leaves the old target
// untouched.
void FaultyFileOps::rename(const fs::path& from, const fs::path& to) {
    {
        std::lock_guard lock(mutex_);
        ++renameCalls_;
        if (renameFailures_ > 0) {
            --renameFailures_;
            throw FileError(std::make_error_code(renameCode_), "rename", from);
        }
    }
    inner_.rename(from, to);
}

// This and the forwards below inject nothing, so writeAtomic can still remove its temporary while
// faults are armed.
bool FaultyFileOps::remove(const fs::path& path) {
    return inner_.remove(path);
}
bool FaultyFileOps::exists(const fs::path& path) {
    return inner_.exists(path);
}
void FaultyFileOps::createDirectories(const fs::path& path) {
    inner_.createDirectories(path);
}
std::vector<fs::path> FaultyFileOps::list(const fs::path& dir) {
    return inner_.list(dir);
}
void FaultyFileOps::sync(const fs::path& path) {
    inner_.sync(path);
}
uint64_t FaultyFileOps::fileSize(const fs::path& path) {
    return inner_.fileSize(path);
}

}  // namespace base
