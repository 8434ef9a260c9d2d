#pragma once
// File helpers shared by the preferences store, the profile store and the migration: an
// atomic replacement that survives a target held open for a moment, writes and copies that
// create missing folders, deletions that ignore what is already gone.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/file_ops.h"
#include "base/task.h"

namespace velquin {

inline constexpr int kAtomicRenameAttempts = 10;
inline constexpr int kAtomicRenameRetryMillis = 50;

// Writes "<target>.<pid>.tmp" (folders created, flushed), then renames it over the target,
// retrying a refused rename 10 times 50 ms apart. On failure the temporary file is removed
// and the error passed on. `ownerOnly`: the temporary file is restricted to its owner before
// the text goes in (files holding secrets, on a real file system).
base::Task<void> writeAsStringAtomically(base::FileOps& files, std::filesystem::path target,
                                         std::string text, bool ownerOnly = false);

// Creates the file with its missing folders when absent, then replaces its content.
void safeWriteAsString(base::FileOps& files, const std::filesystem::path& file,
                       std::string_view data);
// The same for bytes (an image, a poster).
void safeWriteAsBytes(base::FileOps& files, const std::filesystem::path& file,
                      std::span<const uint8_t> bytes);
// Copies, creating the target with its folders; a missing source is created empty instead.
void safeCopy(base::FileOps& files, const std::filesystem::path& source,
              const std::filesystem::path& target);
// True when the file starts with the age armour header.
bool isAgeEncrypted(base::FileOps& files, const std::filesystem::path& file);
// Deletes a file, or a folder with its contents when `recursive`; a missing path is no error.
void safeDelete(const std::filesystem::path& path, bool recursive = false);
void safeDeletePath(const std::filesystem::path& path);

}  // namespace velquin
