#pragma once
// A started child process: its pid, termination and the wait for its exit. On Linux the
// child dies with the app (PR_SET_PDEATHSIG) and its exit is watched through a pidfd; on
// Windows it runs in a job object that ends it when the app ends.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A process that could not be started; `errorNumber` is the OS error (errno on Linux, the
// Win32 error of CreateProcess on Windows).
class ProcessStartError : public std::runtime_error {
public:
    ProcessStartError(std::string executable, std::string message, int errorNumber)
        : std::runtime_error(message + ": " + executable),
          executable_(std::move(executable)),
          message_(std::move(message)),
          errorNumber_(errorNumber) {}
    const std::string& executable() const { return executable_; }
    const std::string& message() const { return message_; }
    int errorNumber() const { return errorNumber_; }

private:
    std::string executable_;
    std::string message_;
    int errorNumber_;
};

struct ProcessOptions {
    // Standard error, chunk by chunk as it arrives, on the process's reader thread.
    std::function<void(const std::string&)> onStderr;
    // Extra "NAME=value" entries on top of the inherited environment.
    std::vector<std::string> extraEnvironment;
    // On Linux, a descriptor the child gets as its descriptor 3 (every other one above 2 is
    // closed); Windows ignores it.
    int channel = -1;
};

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual int pid() const = 0;
    // Asks the process to end at once (SIGKILL; TerminateProcess with exit code 1 on Windows);
    // false when the request could not be delivered.
    virtual bool terminate() = 0;
    // Blocks up to `timeout` for the exit; the exit code (negative signal number when killed),
    // or nothing when it still runs. Safe from any thread.
    virtual std::optional<int> waitForExit(std::chrono::milliseconds timeout) = 0;
    virtual std::optional<int> exitCode() const = 0;
};

// Starts `executable` with `arguments` (no shell), its standard output and error on pipes of
// the app (output read and dropped); throws ProcessStartError.
std::shared_ptr<ChildProcess> startProcess(const std::string& executable,
                                           const std::vector<std::string>& arguments,
                                           ProcessOptions options = {});

// True while a process with this id exists (one we may not signal counts as alive).
bool isProcessAlive(int pid);

// This process's id.
int currentProcessId();

}  // namespace platform
