/*
 * Cleans up and closes off the home folder: it deletes partial files whose writer has died and, on
 * POSIX, narrows modes to the owner. The sweep judges a file by its name alone, from which it
 * parses the writer's pid, and then asks whether that process is alive. Both jobs are best effort
 * and put file-system errors into error codes, while creating a folder may throw.
 */
#include "app/common/home_files.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/process.h"

namespace velquin {
namespace fs = std::filesystem;

namespace {

bool allDigits(std::string_view text) {
    // The empty text and a minus sign are refused here, since std::from_chars would read "-12" as
    // a number.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's pid of "<name>.<pid>.tmp" or "<name>.<pid>.<n>.download".
std::optional<int> writerOf(const std::string& name, bool profiles) {
    std::string_view rest = name;
    const std::string_view suffix = profiles ? ".download" : ".tmp";
    if (!rest.ends_with(suffix))
        return std::nullopt;
    rest.remove_suffix(suffix.size());
    // A download has one more number to drop first: "7.yaml.412.3.download" becomes "7.yaml.412",
    // and the pid is 412.
    if (profiles) {
        const auto dot = rest.rfind('.');
        if (dot == std::string_view::npos || !allDigits(rest.substr(dot + 1)))
            return std::nullopt;
        rest = rest.substr(0, dot);
    }
    const auto dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    const std::string_view digits = rest.substr(dot + 1);
    // Digits too large for an int make from_chars fail; the name then has no writer and the file
    // stays.
    int pid = 0;
    if (!allDigits(digits) ||
        std::from_chars(digits.data(), digits.data() + digits.size(), pid).ec != std::errc())
        return std::nullopt;
    return pid;
}

int sweepFolder(const fs::path& folder, bool profiles) {
    int removed = 0;
    // An error in ec ends the walk, and a missing folder gives 0; entryError concerns one entry,
    // which is then passed over.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const auto pid = writerOf(it->path().filename().string(), profiles);
        if (!pid || platform::isProcessAlive(*pid))
            continue;
        if (fs::remove(it->path(), entryError))
            ++removed;
    }
    return removed;
}

#ifndef _WIN32
void restrict(const fs::path& path, fs::perms mode) {
    std::error_code ec;
    // Looks at the link itself: fs::permissions would follow it and change a file that may lie
    // outside the home.
    const auto status = fs::symlink_status(path, ec);
    if (ec || fs::is_symlink(status) || !fs::exists(status))
        return;
    if ((status.permissions() & fs::perms::mask) != mode)
        fs::permissions(path, mode, fs::perm_options::replace, ec);
}
#endif

}  // namespace

int sweepKilledSaves(const fs::path& home) {
    return sweepFolder(home, false) + sweepFolder(home / "profiles", true);
}

void restrictHomeToOwner(const fs::path& home) {
#ifdef _WIN32
    (void)home;
#else
    constexpr auto folder = fs::perms::owner_all;
    constexpr auto file = fs::perms::owner_read | fs::perms::owner_write;
    restrict(home, folder);
    for (const char* name : {"database.sqlite", "database.sqlite-journal", "database.sqlite-wal",
                             "database.sqlite-shm"})
        restrict(home / name, file);
    const fs::path profiles = home / "profiles";
    restrict(profiles, folder);
    std::error_code ec;
    for (fs::directory_iterator it(profiles, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".yaml")
            restrict(it->path(), file);
#endif
}

void createOwnerOnlyFolder(const fs::path& folder) {
    // Throws when the folder cannot be made; just the mode below is best effort.
    fs::create_directories(folder);
#ifndef _WIN32
    restrict(folder, fs::perms::owner_all);
#endif
}

}  // namespace velquin
