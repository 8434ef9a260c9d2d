#pragma once
// The connect road without screens, for developer tools and benchmarks: the real database
// in a home folder, one stored file profile, the desktop core service over a given core
// executable, and the command objects driving them. Needs a running event loop (the core is
// a real process).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/stream.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class CoreService;
namespace db {
class Database;
}

struct HeadlessOptions {
    std::filesystem::path home;
    std::string corePath;
    // The profile's configuration text, stored as profile 1.
    std::string profileYaml;
    int64_t mixedPort = 7890;
    // Every wire method the app sends, as it is sent.
    std::function<void(std::string_view)> onWire;
    // As with the window shown: the run time and traffic are polled once a second.
    bool pollTraffic = false;
};

class HeadlessSession {
public:
    ~HeadlessSession();

    // Binds the app's paths to the home folder, opens the database, stores the profile and
    // makes it current. The container becomes the global state's.
    static base::Task<std::unique_ptr<HeadlessSession>> open(HeadlessOptions options);

    reactive::Container& container();
    // The launch step: the core's lifecycle, then "core.initialized" / "core.init".
    base::Task<void> startCore();
    // The connect control's road (full apply and listener start) and the disconnect road;
    // after a lost core, disconnect returns once that process is gone (up to 5 s).
    base::Task<bool> connect();
    base::Task<bool> disconnect();
    // Closes the core session; the process of the core ends.
    base::Task<void> close();
    // Why the core's session was lost (its process died or stopped answering); none while
    // it runs. Set the moment the loss is noticed.
    const std::optional<std::string>& coreLoss() const { return coreLoss_; }
    // The process id and session of the running core; none while none runs.
    std::optional<int64_t> corePid() const;
    std::optional<std::string> coreSession() const;

private:
    HeadlessSession() = default;

    HeadlessOptions options_;
    std::unique_ptr<db::Database> database_;
    std::shared_ptr<CoreService> core_;
    reactive::Subscription profiles_;
    base::Subscription failures_;
    std::optional<std::string> coreLoss_;
    std::optional<int64_t> lostPid_;
};

}  // namespace velquin
