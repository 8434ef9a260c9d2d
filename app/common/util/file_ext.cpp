/*
 * Writes, copies, checks and deletes files. writeAsStringAtomically fills a temporary file next to
 * the target and then renames it, so readers find either the old content or the new; as a
 * coroutine it can wait between attempts without blocking. The other writers replace the target
 * directly and all end in safeWriteAsString. Deletions and the owner-only step use std::filesystem
 * rather than the given FileOps.
 */
#include "app/common/util/file_ext.h"

#include <unistd.h>

#include <chrono>
#include <system_error>

#include "base/delay.h"

namespace velquin {

// Path and text are taken by value to survive suspension; files is a reference and must outlive
// the task.
base::Task<void> writeAsStringAtomically(base::FileOps& files, std::filesystem::path target,
                                         std::string text, bool ownerOnly) {
    std::filesystem::path temp = target;
    // Staying in the target's folder keeps the rename on one file system, and the pid keeps two
    // processes apart.
    temp += "." + std::to_string(::getpid()) + ".tmp";
    std::exception_ptr failure;
    try {
        if (temp.has_parent_path())
            files.createDirectories(temp.parent_path());
        if (ownerOnly) {
            // Permissions can be set only on an existing file, hence the empty write first.
            files.writeAll(temp, {});
            std::filesystem::permissions(
                temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace);
        }
        files.writeAll(temp, text);
        // Flushed before the rename, so that the new name does not point to content still waiting
        // to be written.
        files.sync(temp);
        // Ten attempts have nine waits of 50 ms between them, so a lasting refusal is passed on
        // after about 450 ms.
        for (int attempt = 1;; ++attempt) {
            // co_await is not allowed inside a catch handler, so the refusal is noted and the wait
            // comes after it.
            bool refused = false;
            try {
                files.rename(temp, target);
                co_return;
            } catch (const std::system_error&) {
                // A target that another process holds open refuses the rename for a moment.
                if (attempt >= kAtomicRenameAttempts)
                    throw;
                refused = true;
            }
            if (refused)
                co_await base::delay(std::chrono::milliseconds(kAtomicRenameRetryMillis));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An error during cleanup is swallowed so that the caller gets the original one.
    try {
        files.remove(temp);
    } catch (...) {
    }
    std::rethrow_exception(failure);
}

void safeWriteAsString(base::FileOps& files, const std::filesystem::path& file,
                       std::string_view data) {
    if (!files.exists(file) && file.has_parent_path())
        files.createDirectories(file.parent_path());
    files.writeAll(file, data);
}

void safeWriteAsBytes(base::FileOps& files, const std::filesystem::path& file,
                      std::span<const uint8_t> bytes) {
    safeWriteAsString(files, file,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void safeCopy(base::FileOps& files, const std::filesystem::path& source,
              const std::filesystem::path& target) {
    // With a missing source the target is left untouched.
    if (!files.exists(source)) {
        safeWriteAsString(files, source, "");
        return;
    }
    safeWriteAsString(files, target, files.readAll(source));
}

bool isAgeEncrypted(base::FileOps& files, const std::filesystem::path& file) {
    static constexpr std::string_view kHeader = "-----BEGIN AGE ENCRYPTED FILE-----";
    // A file shorter than the header gives a shorter head, which simply does not match.
    std::string head = files.readAll(file).substr(0, kHeader.size());
    return head == kHeader;
}

void safeDelete(const std::filesystem::path& path, bool recursive) {
    std::error_code ec;
    // Links are not followed, so a dangling link still counts as present and the link itself is
    // removed. Errors from the removal below are thrown.
    auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return;
    if (recursive)
        std::filesystem::remove_all(path);
    else
        std::filesystem::remove(path);
}

void safeDeletePath(const std::filesystem::path& path) {
    safeDelete(path, true);
}

}  // namespace velquin
