#pragma once
// The app's one entry to the proxy core: one operation per wire method it sends
// (CoreHandlerInterface), and the composite operations several callers share
// (CoreController).

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/core_method.h"
#include "app/enum/enum.h"
#include "app/models/core_params.h"
#include "app/models/core_payload.h"
#include "app/models/core_records.h"
#include "app/models/proxy_selection.h"
#include "base/clock.h"
#include "base/json.h"
#include "base/task.h"

namespace velquin {

class CoreHandlerInterface {
public:
    static constexpr base::Millis kStopListenerTimeout{10000};
    // Calls made on a timer (the traffic poll) wait this long: a core that cannot answer them
    // within it is stalled, and the next tick asks again.
    static constexpr base::Millis kTimerCallTimeout{3000};
    // A delay test may take its own time-out; the core answers within this much more.
    static constexpr base::Millis kDelayAnswerMargin{2000};
    static constexpr base::Millis kMaxDelayTestTimeout{30000};

    virtual ~CoreHandlerInterface() = default;

    base::Task<void> init(InitParams params);
    base::Task<bool> isInit();
    base::Task<void> setupConfig(SetupParams params);
    base::Task<void> updateConfig(UpdateParams params);
    // The core's message when the file is no valid configuration, none when it is.
    base::Task<std::optional<std::string>> validateConfig(std::string path);
    base::Task<std::string> decryptConfig(std::string path, std::string ageSecretKey);
    base::Task<base::Json> readConfig(std::string path);
    base::Task<ProfileBase> getProfileBase(std::string path);
    base::Task<void> clearEffect(int64_t profileId);
    base::Task<ProxiesData> getProxies();
    base::Task<ChangeProxyResult> changeProxy(ChangeProxyParams params);
    base::Task<Delay> testDelay(TestDelayParams params);
    base::Task<std::vector<base::Json>> convertProxies(std::string path);
    base::Task<std::vector<ExternalProvider>> getExternalProviders();
    base::Task<std::optional<ExternalProvider>> getExternalProvider(std::string name);
    base::Task<void> updateExternalProvider(std::string name);
    base::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> compileRuleSet(std::string name,
                                                                                   std::string url);
    base::Task<Traffic> getTraffic(bool onlyProxy);
    base::Task<Traffic> getTotalTraffic(bool onlyProxy);
    base::Task<void> resetTraffic();
    base::Task<void> closeConnections();
    base::Task<void> resetConnections();
    base::Task<void> reportNetworkChange();
    base::Task<void> startLog();
    base::Task<void> stopLog();
    base::Task<void> startListener();
    base::Task<void> stopListener();

protected:
    // Sends one wire method (arguments: an object or null) and yields its raw result.
    virtual base::Task<base::Json> call(CoreMethod method, base::Json arguments,
                                        std::optional<base::Millis> timeout) = 0;

private:
    base::Task<void> command(CoreMethod method, base::Json arguments = nullptr);
    base::Task<base::Json> query(CoreMethod method, base::Json arguments = nullptr,
                                 std::optional<base::Millis> timeout = std::nullopt);
    base::Task<void> commandUnobserved(CoreMethod method);
};

class CoreController {
public:
    explicit CoreController(CoreHandlerInterface& handler) : handler_(handler) {}

    CoreHandlerInterface& handler() { return handler_; }

    // The home folder, the geo data, then "core.init".
    base::Task<void> init(int64_t windowsVersion);
    // "config.setup"; with `alongside`, that step runs at the same moment and both finish
    // before any failure is raised.
    base::Task<void> setupConfig(SetupParams params,
                                 std::function<base::Task<void>()> alongside = {});
    // "config.read" of the profile's file, its "rule" moved to "rules".
    base::Task<base::Json> readConfig(int64_t profileId);
    // "profile.base" of the profile's file, without the key "rule", and the file's path.
    base::Task<std::pair<ProfileBase, std::string>> getProfileBase(int64_t profileId);

    // The core's message when the file is no valid profile, none when it is. An age-encrypted
    // file is decrypted in place first (AgeSecretKeyRequiredException without a key); a file
    // that is a bare proxy list is rewritten as a profile holding those proxies.
    base::Task<std::optional<std::string>> validateProfile(std::string path,
                                                           std::string ageSecretKey);
    // "proxy.list" turned into the sorted groups on a worker.
    base::Task<std::vector<Group>> getProxiesGroups(std::string defaultTestUrl, DelayMap delayMap,
                                                    SelectedMap selectedMap,
                                                    ProxiesSortType sortType);

private:
    CoreHandlerInterface& handler_;
};

// Copies the four geo files the core needs from `assetsDir` into `homeDir` when missing; an
// existing file is never touched.
void initGeo(const std::filesystem::path& homeDir, const std::filesystem::path& assetsDir);
// Where the app ships them: "assets/data" beside the executable.
std::filesystem::path geoAssetsDir();

// Both steps of a setup that failed, with the outcome of each.
class CoreSetupException : public std::runtime_error {
public:
    CoreSetupException(std::exception_ptr setup, std::exception_ptr alongside);
    std::exception_ptr setupError() const { return setup_; }
    std::exception_ptr alongsideError() const { return alongside_; }

private:
    std::exception_ptr setup_;
    std::exception_ptr alongside_;
};

}  // namespace velquin
