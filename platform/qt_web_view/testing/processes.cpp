/*
 * Finds processes by reading /proc. One scan records each process under its parent, and a walk
 * from the given pid then collects everything below it. The search for web view programs filters
 * that result by program name and scans again below each match, so its list can mix moments when
 * processes start or end meanwhile.
 */
#include "platform/qt_web_view/testing/processes.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace platform::testing {

std::vector<int> descendantsOf(int pid) {
    std::multimap<int, int> children;  // parent -> child
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name in parentheses may itself hold spaces or ")", so the last ")" ends it:
        // "7 (a) b) S 3" leaves "S 3", state S and parent 3. A process that has ended gives an
        // empty line and is skipped.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        children.emplace(parent, std::stoi(name));
    }
    std::vector<int> found;
    std::vector<int> todo{pid};
    while (!todo.empty()) {
        const int next = todo.back();
        todo.pop_back();
        const auto [from, to] = children.equal_range(next);
        for (auto it = from; it != to; ++it) {
            found.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return found;
}

std::vector<int> webViewProcessesBelow(int pid) {
    std::vector<int> found;
    for (int below : descendantsOf(pid)) {
        std::ifstream in("/proc/" + std::to_string(below) + "/cmdline");
        std::string program;
        // Arguments in cmdline end with a NUL, so this reads just the program's path.
        std::getline(in, program, '\0');
        if (std::filesystem::path(program).filename() != "VelquinWebView")
            continue;
        found.push_back(below);
        for (int engine : descendantsOf(below))
            found.push_back(engine);
    }
    return found;
}

}  // namespace platform::testing
