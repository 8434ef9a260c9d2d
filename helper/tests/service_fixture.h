// Runs the real helper program (built for the test core) from its own folder, and talks to it
// with raw HTTP over loopback.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velquin::helper::testing {

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // lowercase names
    std::string body;
    bool closed = false;  // the server closed the connection after the reply
    std::size_t bytes = 0;
};

// Sends `request` as is and reads one reply.
HttpReply rawRequest(int port, const std::string& request);
HttpReply get(int port, const std::string& target);
HttpReply post(int port, const std::string& target, const std::string& json);

std::string sha256File(const std::filesystem::path& path);
std::string ownSid();
bool processAlive(pid_t pid);
// Polls `check` for up to `ms`.
bool eventually(const std::function<bool()>& check, int ms = 10000);

// A folder with copies of the helper and the test core ("VelquinCore.exe").
class HelperFolder {
public:
    HelperFolder();
    ~HelperFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path helper() const { return path_ / "VelquinHelperService"; }
    std::filesystem::path core() const { return path_ / "VelquinCore.exe"; }
    std::filesystem::path runtime() const { return path_ / "run"; }
    std::filesystem::path portFile() const { return runtime() / "Runtime" / "Port"; }
    void setCoreBehaviour(const std::string& steps);

private:
    std::filesystem::path path_;
};

// The helper in its foreground service mode for this account.
class HelperService {
public:
    explicit HelperService(HelperFolder& folder, std::string ownerSid = ownSid());
    ~HelperService();
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // SIGTERM, then the exit code (or -1).
    int stop();
    std::vector<std::string> logs();

private:
    HelperFolder& folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

inline const std::string kAddress = "\\\\.\\pipe\\BrantelCore_0123456789abcdef0123456789abcdef";
inline const std::string kSession = "0123456789abcdef0123456789abcdef";
inline const std::string kOtherSession = "fedcba9876543210fedcba9876543210";
std::string startBody(const std::string& address = kAddress, const std::string& session = kSession);
std::string stopBody(const std::string& session = kSession);

// Runs `args` with the environment given (added to ours); returns exit code, stderr text.
struct RunResult {
    int exitCode = -1;
    std::string output;
};
RunResult runProgram(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env);

}  // namespace velquin::helper::testing
