/*
 * Takes an exclusive lock on one file and keeps it in lock_. acquire() resolves the path, creates
 * the folder and then locks; once that has worked, later calls return true without touching the
 * file.
 */
#include "app/core/single_instance_lock.h"

#include <filesystem>

#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "platform/file_lock.h"

namespace velquin {

SingleInstanceLock& SingleInstanceLock::instance() {
    static SingleInstanceLock lock;
    return lock;
}

SingleInstanceLock::SingleInstanceLock()
    : resolvePath(
          []() -> base::Task<std::string> { co_return co_await appPath().lockFilePath(); }) {}

base::Task<bool> SingleInstanceLock::acquire() {
    if (lock_) {
        co_return true;
    }
    std::string error;
    try {
        std::string path = co_await resolvePath();
        // Reads the bytes as UTF-8; a plain std::string would be taken in the code page on
        // Windows.
        const std::filesystem::path file(std::u8string(path.begin(), path.end()));
        // A first start has no home folder yet: make it, so the lock can exist.
        std::filesystem::create_directories(file.parent_path());
        lock_ = platform::lockFileExclusively(file);
        co_return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    commonPrint.log("single instance lock acquire failed " + error, base::LogLevel::warning);
    co_return false;
}

}  // namespace velquin
