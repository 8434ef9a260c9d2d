#include "host/host_start.h"

#include <algorithm>
#include <cctype>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/plugins/hand_over.h"

namespace velquin::host {

namespace {

bool startsWithScheme(const std::string& arg, std::string_view scheme) {
    if (arg.size() <= scheme.size() || arg[scheme.size()] != ':') {
        return false;
    }
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(arg[i])) != scheme[i]) {
            return false;
        }
    }
    return true;
}

// Only a running instance of this user can listen in a folder that is this user's alone; any
// other folder could hold a stranger's socket, which must not get this start's link.
bool isPrivateFolder(const std::filesystem::path& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0077) == 0;
}

}  // namespace

bool hasClearStaleProxySwitch(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), kClearStaleProxySwitch) != args.end();
}

std::optional<std::string> startLink(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        for (std::string_view scheme : {"clash", "clashmeta", "velquin"}) {
            if (startsWithScheme(a, scheme)) {
                return a;
            }
        }
    }
    return std::nullopt;
}

StartHandOver handOverToRunningInstance(const std::vector<std::string>& args,
                                        const std::filesystem::path& socket,
                                        std::chrono::milliseconds timeout) {
    if (!isPrivateFolder(socket.parent_path())) {
        return StartHandOver::firstInstance;
    }
    using platform::HandOverResult;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (auto link = startLink(args)) {
        // A refused link (too long, say) does not stop the activation; a silent instance does.
        if (platform::handOver(platform::HandOverRequest::forLink(*link), socket, deadline) ==
            HandOverResult::noAnswer) {
            return StartHandOver::notTaken;
        }
    }
    switch (platform::handOver(platform::HandOverRequest::activate(), socket, deadline)) {
        case HandOverResult::taken:
            return StartHandOver::handedOver;
        case HandOverResult::noInstance:
            return StartHandOver::firstInstance;
        case HandOverResult::refused:
        case HandOverResult::noAnswer:
            break;
    }
    return StartHandOver::notTaken;
}

}  // namespace velquin::host
