#pragma once
// Screens against their real peers: the operator double in its own process on loopback, and
// app containers that talk to it as separate clients (each with its own secure storage, so
// its own installation id). The views run on the virtual loop; the double answers over real
// sockets while the loop waits for them, and pumpUntil() lets virtual time follow the real
// clock for peers whose answers the loop cannot wait for (a core process).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "app/common/dev/operator_process.h"
#include "app/common/net/http_client.h"
#include "app/common/platform_service.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/platform_account.h"
#include "app/views/screen_links.h"
#include "base/virtual_loop.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "platform/secure_storage.h"
#include "reactive/reactive.h"
#include "reactive/views/consumer.h"

namespace velquin {
class CoreService;
class PlatformAccountJoins;
class Request;
namespace db {
class Database;
}
}  // namespace velquin

namespace velquin::testing {

// One app client of the double.
struct PeerClient {
    std::shared_ptr<platform::InMemorySecureStorage> storage =
        std::make_shared<platform::InMemorySecureStorage>();
    std::shared_ptr<PlatformService> service;
    std::unique_ptr<reactive::Container> owned;  // the app's own is the global state's
    reactive::Container* container = nullptr;
    // Set by show(): the context and ref of the app's home, under its navigator.
    engine::BuildContext* context = nullptr;
    reactive::ViewRef* ref = nullptr;
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigatorKey =
        engine::globalKey<engine::NavigatorState>();
    // The links show() puts above the app; null: the app's.
    std::shared_ptr<const ScreenLinks> links;

    PlatformAccount& account() { return container->notifier(platformAccountProvider); }
    const PlatformAccountState& state() { return container->read(platformAccountProvider); }
};

class PeerWorld {
public:
    PeerWorld();
    ~PeerWorld();

    // A client of the double; `extra` overrides come first.
    std::unique_ptr<PeerClient> client(std::vector<reactive::Override> extra = {});
    // Ends the client's views and its container.
    void drop(PeerClient& client, engine::ViewTester& tester);
    // The app (theme, localizations, a navigator) over the client's container, in English.
    void show(PeerClient& client, engine::ViewTester& tester, engine::Size size,
              engine::ViewPtr home = nullptr);
    // Signs in as the demo account, signing out the double's office computer when the
    // account is full; in real time when `real` (a core answers on the way).
    void signInDemo(PeerClient& client, bool real = false);

    // POSTs a /__control switch of the double; its HTTP status.
    int control(const std::string& path, base::Json body);
    // How many requests whose "METHOD path" contains `call` the double received.
    int received(const std::string& call);

    // Runs frames and the loop until `done` holds, moving virtual time with the real clock
    // in small steps; false when `limit` of real time passed first.
    bool pumpUntil(engine::ViewTester& tester, const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The same without frames.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs `task` to its end with virtual time following the real clock (VirtualLoop::run
    // would jump over a core's answer to its time-out).
    template <class T>
    T await(base::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        base::Task<T> t = std::move(task);
        if (!runUntil([&t] { return t.done(); }, limit))
            throw std::runtime_error("the task did not end in time");
        if constexpr (std::is_void_v<T>)
            t.result();
        else
            return std::move(t.result());
    }
    // Frames and the loop over `d` of virtual time, the double answering on the way.
    void settle(engine::ViewTester& tester, std::chrono::milliseconds d = std::chrono::seconds(1));

    // The peers' programs in this build, unless the environment names others.
    static bool locatePeers();
    const bool located_ = locatePeers();
    // The wall clock starts at the real time once the double runs: the double dates its
    // grants and sessions by it.
    base::VirtualLoop loop;
    dev::OperatorProcess double_{{}};

private:
    bool follow(const std::function<void(std::chrono::milliseconds)>& step,
                const std::function<bool()>& done, std::chrono::milliseconds limit);
    std::shared_ptr<net::HttpClient> http_;
    int clients_ = 0;
};

// The app's own container over both peers: the real database and profile store in a
// temporary home (the account's subscription downloaded from the double), and the core
// service over the stand-in core process with its mixed port on a free loopback port.
// One at a time: it binds the app's process-wide paths, database and hooks.
class PeerApp {
public:
    explicit PeerApp(PeerWorld& world, std::vector<reactive::Override> extra = {});
    ~PeerApp();

    reactive::Container& container() { return *client.container; }
    // The launch steps: the core process and its "core.init", then the status set-up, after
    // which the launch has ended.
    void startCore();
    void finishLaunch();
    // Signed in as the demo account when the launch ends (a session the launch restores);
    // true once the account's profile reached the core and a line is chosen.
    bool signInWithLine();
    // While this file exists the stand-in core refuses "config.setup".
    std::filesystem::path failSetupFile() const { return home_ / "fail-setup"; }
    // Whether something listens on the core's mixed port.
    bool mixedPortOpen() const;
    // Every wire method the app sent to the core, in order.
    std::vector<std::string> wire;

    PeerClient client;
    int64_t mixedPort = 0;
    // The shell's banners and the guarded runners' errors.
    RecordingShell shell;

private:
    class Ui;
    PeerWorld& world_;
    std::unique_ptr<StateUi> ui_;
    std::filesystem::path home_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<Request> downloads_;
    std::shared_ptr<CoreService> core_;
    std::unique_ptr<PlatformAccountJoins> joins_;
    reactive::Subscription profiles_;
    reactive::Subscription settings_;
};

}  // namespace velquin::testing
