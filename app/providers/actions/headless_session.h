#pragma once
// The connect road without screens, for developer tools and benchmarks: the real database
// in a home folder, one stored file profile, the desktop core service over a given core
// executable, and the command objects driving them. Needs a running event loop (the core is
// a real process).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
    // The connect control's road (full apply and listener start) and the disconnect road.
    base::Task<bool> connect();
    base::Task<bool> disconnect();
    // Closes the core session; the process of the core ends.
    base::Task<void> close();

private:
    HeadlessSession() = default;

    HeadlessOptions options_;
    std::unique_ptr<db::Database> database_;
    std::shared_ptr<CoreService> core_;
    reactive::Subscription profiles_;
};

}  // namespace velquin
