#pragma once
// What a process killed before it could clean up left in a shared folder: entries named for
// the process that made them, PREFIX followed by its id and further numbers, "-" between them.

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

namespace base {

// Removes the entries of `root` named `prefix` + PID + ("-" + digits) × `numbers` whose PID no
// longer runs. A running process's entries (and this one's) stay, and so does every other name.
inline void removeLeftByEndedProcesses(const std::filesystem::path& root, std::string_view prefix,
                                       int numbers) {
#ifdef _WIN32
    // Only the Linux runs share a temporary folder that killed runs fill up.
    (void)root, (void)prefix, (void)numbers;
#else
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        std::string_view rest = std::string_view(name).substr(prefix.size());
        long long pid = -1;
        bool ours = true;
        for (int group = 0; ours && group <= numbers; ++group) {
            const size_t dash = group < numbers ? rest.find('-') : rest.size();
            const std::string_view digits = rest.substr(0, dash);
            ours = dash != std::string_view::npos && !digits.empty() && digits.size() <= 10 &&
                   digits.find_first_not_of("0123456789") == std::string_view::npos;
            if (ours && group == 0) {
                pid = std::stoll(std::string(digits));
            }
            rest = ours && group < numbers ? rest.substr(dash + 1) : std::string_view();
        }
        if (!ours || pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH) {
            continue;
        }
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
#endif
}

}  // namespace base
