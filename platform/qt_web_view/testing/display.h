#pragma once
// A private X display for programs that run the browser engine (tests, benchmarks): a fresh
// Xvfb, gone with the process, and the process's switches to reach it.

#include <sys/types.h>
#include <string>

namespace platform::testing {

class PrivateDisplay {
public:
    // Starts Xvfb on a free display number and points DISPLAY and the Qt platform at it.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Empty when the display runs; otherwise why none could start.
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = 0;
    std::string failure_;
};

}  // namespace platform::testing
