/*
 * Decides whether a path names an entry directly inside the spill folder by comparing normalized
 * text, without touching the disk.
 */
#include "app/core/core_spill_path.h"

#include <cctype>

namespace velquin {
namespace {

// UTF-8 in and out on every system (a narrow path on Windows is in the ANSI code page).
std::string normalized(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
#ifdef _WIN32
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    }
    const std::u8string normal = std::filesystem::path(std::u8string(path.begin(), path.end()))
                                     .lexically_normal()
                                     .generic_u8string();
    std::string out(normal.begin(), normal.end());
    // lexically_normal keeps a trailing slash, which would make equal folders differ; a lone "/"
    // stays.
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

}  // namespace

bool isCoreSpillPath(const std::string& path, const std::filesystem::path& homeDir) {
    const std::u8string folder = (homeDir / "responses").u8string();
    const std::string file = normalized(path);
    const std::string spill = normalized(std::string(folder.begin(), folder.end()));
    const auto slash = file.rfind('/');
    // With home "/h", "/h/responses/a/../b" becomes "/h/responses/b" and passes, while
    // "/h/responses/a/b" has the parent "/h/responses/a" and fails.
    return slash != std::string::npos && file.substr(0, slash) == spill && slash + 1 < file.size();
}

}  // namespace velquin
