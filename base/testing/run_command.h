#pragma once
// Runs a shell command line for a test and keeps what it printed and how it ended, so the
// tests of velquin-dev commands read one outcome instead of each reading a pipe of its own.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace base {

struct CommandOutput {
    std::string text;
    int status = -1;  // exit status; -1 when the command could not start or was killed
};

inline CommandOutput runCommand(const std::string& commandLine) {
    CommandOutput out;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.text.append(buf, n);
    const int status = ::pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace base
