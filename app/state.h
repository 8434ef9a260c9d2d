#pragma once
// The process-wide global state: the one state container, a few facts of start-up, and the
// two guarded runners for user-triggered work (safeRun, loadingRun).

#include <QString>

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/util/print.h"
#include "base/task.h"
#include "base/timer.h"
#include "reactive/reactive.h"

namespace velquin {

enum class LoadingTag { checkUpdate, proxies };
std::string toString(LoadingTag tag);  // "LoadingTag.proxies"

enum class CoreStatus { connecting, connected, disconnected };
std::string toString(CoreStatus status);  // "CoreStatus.connected"

// The app's package facts, set by start-up before the container is built.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    bool operator==(const PackageInfo&) const = default;
};

// What the guarded runners need of the screens: an error banner, an alert and the texts.
// Until start-up installs the app's dialogs (setStateUi), errors are only logged.
class StateUi {
public:
    virtual ~StateUi() = default;
    virtual void showErrorBanner(const QString& text) = 0;
    // Shown and not awaited.
    virtual void showAlert(const QString& text, const QString& title) = 0;
    virtual QString userFacingMessage(const std::exception_ptr& error) = 0;
    // The localised "Tip".
    virtual QString tipTitle() = 0;
};
// nullptr restores the default (localised texts, no banner or alert). Returns the previous.
StateUi* setStateUi(StateUi* ui);
StateUi& stateUi();

struct SafeRunOptions {
    bool silence = true;
    std::optional<QString> title;
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

class GlobalState {
public:
    GlobalState() = default;
    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;

    // The first four facts fail at once (std::logic_error) when read before they were set.
    const QString& appEnv() const;
    void setAppEnv(QString env) { appEnv_ = std::move(env); }
    const PackageInfo& packageInfo() const;
    void setPackageInfo(PackageInfo info) { packageInfo_ = std::move(info); }
    // The UI kit's measurement scope, stored by the theme manager on every build.
    const std::any& measure() const;
    void setMeasure(std::any measure) { measure_ = std::move(measure); }
    reactive::Container& container() const;
    bool hasContainer() const { return container_ != nullptr; }
    // Set once at start-up; tests replace it between cases.
    void setContainer(std::unique_ptr<reactive::Container> container);

    // The user agent of the app's downloads: the core settings' global one when not blank
    // (trimmed), else packageUserAgent(). Defined with the settings, in providers/config.cpp.
    QString ua() const;

    bool startupPending = true;
    std::optional<std::string> appliedConfigMd5;
    bool attached = false;
    bool attaching = false;

    // Runs the task; on failure logs it, shows it (banner, or alert when !silence) and yields
    // no value. Never lets the task's error through.
    template <class T>
    base::Task<std::optional<T>> safeRun(std::function<base::Task<T>()> task,
                                         SafeRunOptions options = {}) {
        if (options.onStart) {
            options.onStart();
        }
        std::exception_ptr error;
        try {
            T value = co_await task();
            if (options.onEnd) {
                options.onEnd();
            }
            co_return std::optional<T>(std::move(value));
        } catch (...) {
            error = std::current_exception();
        }
        reportAndEnd(error, options);
        co_return std::nullopt;
    }
    // For tasks without a value: true when it succeeded.
    base::Task<bool> safeRunVoid(std::function<base::Task<void>()> task,
                                 SafeRunOptions options = {});

    // safeRun with the loading flag of `tag` on while the task runs. Alerts by default.
    template <class T>
    base::Task<std::optional<T>> loadingRun(std::function<base::Task<T>()> task,
                                            std::optional<LoadingTag> tag = std::nullopt,
                                            bool silence = false,
                                            std::optional<QString> title = std::nullopt) {
        return safeRun<T>(std::move(task), loadingOptions(tag, silence, std::move(title)));
    }
    base::Task<bool> loadingRunVoid(std::function<base::Task<void>()> task,
                                    std::optional<LoadingTag> tag = std::nullopt,
                                    bool silence = false,
                                    std::optional<QString> title = std::nullopt);

private:
    // Logs, shows and calls onEnd; a failure while doing so still calls onEnd and propagates.
    void reportAndEnd(const std::exception_ptr& error, const SafeRunOptions& options);
    SafeRunOptions loadingOptions(std::optional<LoadingTag> tag, bool silence,
                                  std::optional<QString> title);

    std::optional<QString> appEnv_;
    std::optional<PackageInfo> packageInfo_;
    std::any measure_;
    std::unique_ptr<reactive::Container> container_;
};

GlobalState& globalState();

// "Meta/1.19.33 Velquin/v<version> Platform/windows"
QString packageUserAgent(const PackageInfo& info);

// The loading flag of one tag: on from start() until at least 1,000 ms after the latest
// start(), then off at the first stop().
class Loading : public reactive::Notifier<bool> {
public:
    static constexpr base::Millis kMinimumOn{1000};
    bool build(reactive::Ref&) override { return false; }
    void start();
    void stop();

private:
    std::optional<base::TimePoint> startTime_;
    std::unique_ptr<base::Timer> stopTimer_;
};

extern const reactive::Family<LoadingTag, reactive::NotifierProvider<Loading>> loadingProvider;

// A container whose unused auto-disposed providers are dropped on the current executor's next
// turn, as the app's one container is.
std::unique_ptr<reactive::Container> makeContainer(std::vector<reactive::Override> overrides);

}  // namespace velquin
