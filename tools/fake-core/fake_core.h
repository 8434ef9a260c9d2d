#pragma once
// The stand-in proxy core: connects to the app's pipe, answers the wire methods the app sends,
// emits core events and runs a real mixed proxy on the configured port.

#include <boost/asio.hpp>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/fake-core/mixed_proxy.h"
#include "tools/fake-core/yaml_json.h"

namespace fakecore {

// Test switches, read from the environment (see README.md).
struct Switches {
    double dieAfterSeconds = 0;  // 0: never
    bool neverConnect = false;
    int slowMs = 0;
    bool rejectConfig = false;
    size_t spillBytes = 256 * 1024;
    bool emitAll = false;
    double connectTimeoutSeconds = 10;
    // "host:port:address" entries the mixed port resolves itself: the operator double's names,
    // which only the client's own resolver knows, read from its operator.json.
    std::vector<std::string> resolve;
    // While a file of this name exists, "config.setup" fails (a test flips it at run time).
    std::string failSetupFile;
    // A method the core takes and never answers ("config.validate", say).
    std::string hangMethod;

    static Switches fromEnvironment();
};

struct CoreError {
    std::string code;
    std::string message;
    Json details;
};

class FakeCore {
public:
    FakeCore(boost::asio::io_context& io, std::filesystem::path socketPath, Switches switches);

    // Connects to the pipe and serves until it closes; returns the process exit code.
    boost::asio::awaitable<int> run();

    // Visible for tests of the method table without a pipe.
    Json handle(const std::string& method, const Json& arguments);

private:
    boost::asio::awaitable<void> readLoop();
    boost::asio::awaitable<void> answer(Json call);
    boost::asio::awaitable<void> trafficTicker();
    void send(const Json& message);
    boost::asio::awaitable<void> writeLoop();
    void emitEvents(Json events);
    void emitEvent(const std::string& type, Json data);
    void log(const std::string& level, const std::string& text);

    Json coreInit(const Json& a);
    Json configSetup(const Json& a);
    Json configUpdate(const Json& a);
    Json configValidate(const Json& a);
    Json configRead(const Json& a);
    Json profileBase(const Json& a);
    Json proxyList();
    Json proxySelect(const Json& a);
    boost::asio::awaitable<Json> proxyTestDelay(Json a);
    // The proxy entry a test of `name` goes through: a group's current member, followed.
    std::optional<Json> nodeOf(const std::string& name);
    boost::asio::awaitable<int64_t> probe(std::string address, std::string port, std::string host,
                                          std::string path, int64_t timeoutMs);
    Json proxyConvert(const Json& a);
    Json providerList();
    Json providerGet(const Json& a);
    Json providerUpdate(const Json& a);
    Json ruleSetCompile(const Json& a);
    Json traffic(bool total);
    Json listenerStart();
    Json listenerStop();

    void applyGeneral(const Json& values);
    std::optional<std::string> validate(const Json& config) const;
    Json providerJson(const std::string& name, const Json& def) const;
    std::string spill(const Json& response);

    boost::asio::io_context& io_;
    std::filesystem::path socketPath_;
    Switches switches_;
    std::unique_ptr<boost::asio::local::stream_protocol::socket> pipe_;
    std::deque<std::string> outbox_;
    bool writing_ = false;

    std::optional<std::filesystem::path> home_;
    bool initialized_ = false;
    Json config_ = Json::object();
    std::map<std::string, std::string> selected_;
    std::string mode_ = "rule";
    uint16_t mixedPort_ = 7890;
    bool allowLan_ = false;
    std::vector<std::string> credentials_;
    bool logging_ = false;
    MixedProxy proxy_;
    uint64_t lastUp_ = 0;
    uint64_t lastDown_ = 0;
    Json currentTraffic_ = Json{{"up", 0}, {"down", 0}};
    std::map<std::string, std::pair<uint64_t, uint64_t>> reportedCounters_;
    int64_t routeVersion_ = 0;
    uint64_t spillCounter_ = 0;
};

}  // namespace fakecore
