#pragma once
// A tools/fake-operator child process on loopback with the client options that trust it, for
// the velquin-dev commands (and tests) that talk to the operator.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/common/dev/dev_support.h"
#include "app/common/net/http_client.h"
#include "base/ended_processes.h"
#include "base/json.h"
#include "base/spawn.h"
#include "base/task.h"

namespace velquin::dev {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + p.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Removes the folders "velquin-operator-PID-N" in `root` that a process left which no longer
// runs (one killed before it could remove them); a running process's folders and every other
// name stay.
inline void sweepLeftOperatorFolders(const fs::path& root = fs::temp_directory_path()) {
    base::removeLeftByEndedProcesses(root, "velquin-operator-", 1);
}

// A fake-operator child process on loopback, stopped on destruction.
class OperatorProcess {
public:
    explicit OperatorProcess(const std::vector<std::string>& faults) {
        // What killed runs left; then one folder per double: a process may run more than one.
        sweepLeftOperatorFolders();
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("velquin-operator-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string program;
        // Beside the tool in a run folder (scripts/run puts both there), else in the build
        // tree's layout.
        const fs::path self = fs::canonical("/proc/self/exe").parent_path();
        if (const char* env = std::getenv("VELQUIN_FAKE_OPERATOR"))
            program = env;
        else if (fs::is_regular_file(self / "fake-operator"))
            program = (self / "fake-operator").string();
        else
            program = (self.parent_path() / "fake-operator" / "fake-operator").string();
        std::vector<std::string> argv = {program, "--dir", dir_.string()};
        for (const auto& f : faults) {
            argv.push_back("--fail");
            argv.push_back(f);
        }
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // The double ends with whoever started it, even when that is killed, and holds
            // none of its descriptors (a test's output pipe among them).
            if (!base::tieToParent(parent))
                ::_exit(127);
            if (devNull >= 0)
                ::dup2(devNull, STDOUT_FILENO);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        if (devNull >= 0)
            ::close(devNull);
        if (pid_ < 0)
            throw std::runtime_error("cannot start fake-operator (" + program + ")");
        // A loaded machine may take long to start it; a double that ended will never answer.
        for (int i = 0; i < 1200 && !fs::exists(dir_ / "operator.json"); ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!fs::exists(dir_ / "operator.json")) {
            stop();
            throw std::runtime_error("fake-operator did not start (" + program + ")");
        }
        info_ = base::parseJson(readText(dir_ / "operator.json"));
    }
    ~OperatorProcess() { stop(); }
    OperatorProcess(const OperatorProcess&) = delete;
    OperatorProcess& operator=(const OperatorProcess&) = delete;
    int pid() const { return pid_; }
    net::CurlClientOptions clientOptions() const {
        net::CurlClientOptions o;
        for (const auto& r : info_["resolve"])
            o.resolve.push_back(r.get<std::string>());
        o.extraRootsPem = readText(dir_ / "ca.pem");
        return o;
    }
    std::string builtIn() const { return readText(dir_ / "builtin.json"); }
    const fs::path& dir() const { return dir_; }
    int port() const { return info_["port"].get<int>(); }
    std::string origin(const std::string& label) const {
        return "https://" + label + ".velquin.test:" + std::to_string(port());
    }

private:
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    pid_t pid_ = -1;
    base::Json info_;
};

}  // namespace velquin::dev
