#pragma once
// An exclusive lock over a whole file, as the single-instance claim of the home folder needs:
// another process (or another open of the file) that asks for it is refused at once.

#include <filesystem>
#include <memory>

namespace platform {

// Held until destroyed, or until the process ends.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// Opens the file for writing (creating it when missing), takes the lock without waiting and
// then empties the file, so a holder's file is never touched. Throws std::runtime_error
// ("<path>: <reason>") when the lock is held elsewhere or the file cannot be opened.
std::unique_ptr<FileLock> lockFileExclusively(const std::filesystem::path& path);

}  // namespace platform
