#pragma once
// Care of the home folder when the app opens it: what killed saves left behind, and modes
// that keep the files holding secrets (subscription tokens, proxy passwords) to their owner.

#include <filesystem>

namespace velquin {

// Removes the temporary files of saves whose process is gone: "<name>.<pid>.tmp" in the
// home folder and "<name>.<pid>.<n>.download" in its profiles folder. Files of a process
// still running (another session on the same home) stay. Returns how many went.
int sweepKilledSaves(const std::filesystem::path& home);

// On POSIX: the home and profiles folders 0700, database.sqlite with its journals and every
// profiles/*.yaml 0600. On Windows the home lies in the user's own profile; nothing changes.
// A mode that cannot be set is left as it is.
void restrictHomeToOwner(const std::filesystem::path& home);
// Creates the folder with its parents; on POSIX the folder itself becomes 0700.
void createOwnerOnlyFolder(const std::filesystem::path& folder);

}  // namespace velquin
