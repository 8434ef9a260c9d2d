/*
 * Holds the app's global state, reports failed tasks to the user and times the loading flags.
 * loadingRunVoid() turns a tag into start and stop callbacks and passes them on through
 * safeRunVoid(). Errors given to reportAndEnd() are logged, then shown through whichever StateUi
 * is installed. makeContainer() ties a new container's scheduled work to the executor current at
 * that moment.
 */
#include "app/state.h"

#include <stdexcept>

#include "app/core/error_messages.h"
#include "app/l10n/current_localizations.h"
#include "base/executor.h"

namespace velquin {

namespace {

// Stands in while no StateUi is installed: banners and alerts are dropped, but message texts are
// still made.
class DefaultStateUi final : public StateUi {
public:
    void showErrorBanner(const QString&) override {}
    void showAlert(const QString&, const QString&) override {}
    QString userFacingMessage(const std::exception_ptr& error) override {
        return userFacingErrorMessage(error, currentAppLocalizations());
    }
    QString tipTitle() override { return currentAppLocalizations().tip(); }
};

DefaultStateUi defaultUi;
StateUi* installedUi = nullptr;

}  // namespace

std::string toString(LoadingTag tag) {
    return tag == LoadingTag::checkUpdate ? "LoadingTag.checkUpdate" : "LoadingTag.proxies";
}

std::string toString(CoreStatus status) {
    switch (status) {
        case CoreStatus::connecting:
            return "CoreStatus.connecting";
        case CoreStatus::connected:
            return "CoreStatus.connected";
        case CoreStatus::disconnected:
            return "CoreStatus.disconnected";
    }
    return "CoreStatus.?";
}

// Returns the earlier pointer so that a caller can put it back. Null brings the default back, and
// the object is not owned here.
StateUi* setStateUi(StateUi* ui) {
    StateUi* previous = installedUi;
    installedUi = ui;
    return previous;
}

StateUi& stateUi() {
    return installedUi ? *installedUi : defaultUi;
}

const QString& GlobalState::appEnv() const {
    // Reading an empty optional would be undefined behaviour, so a read that comes too early
    // throws instead. The getters below follow the same rule.
    if (!appEnv_) {
        throw std::logic_error("globalState.appEnv read before start-up set it");
    }
    return *appEnv_;
}

const PackageInfo& GlobalState::packageInfo() const {
    if (!packageInfo_) {
        throw std::logic_error("globalState.packageInfo read before start-up set it");
    }
    return *packageInfo_;
}

const std::any& GlobalState::measure() const {
    if (!measure_.has_value()) {
        throw std::logic_error("globalState.measure read before the theme manager set it");
    }
    return measure_;
}

reactive::Container& GlobalState::container() const {
    if (!container_) {
        throw std::logic_error("globalState.container read before start-up set it");
    }
    return *container_;
}

// Replacing the container destroys the one before it, so references taken from container() must
// not be kept across this call.
void GlobalState::setContainer(std::unique_ptr<reactive::Container> container) {
    container_ = std::move(container);
}

// Logs first, so the error is on record even if showing it throws. onEnd runs once on either path:
// the last call sits outside the try block, so an onEnd that throws there is not run again by the
// handler. With the title "Update" the log line reads "Update ===> ..., <no stack>".
void GlobalState::reportAndEnd(const std::exception_ptr& error, const SafeRunOptions& options) {
    try {
        // No stack traces travel with C++ exceptions; the slot stays so the line keeps its form.
        std::string line = compactError(error) + ", <no stack>";
        if (options.title) {
            line = options.title->toStdString() + " ===> " + line;
        }
        commonPrint.log(line, base::LogLevel::warning);
        QString text = stateUi().userFacingMessage(error);
        // `silence` means a banner instead of an alert, and no banner at all for an empty text.
        // The alert is shown even when the text is empty.
        if (options.silence) {
            if (!text.isEmpty()) {
                stateUi().showErrorBanner(text);
            }
        } else {
            stateUi().showAlert(text, options.title ? *options.title : stateUi().tipTitle());
        }
    } catch (...) {
        if (options.onEnd) {
            options.onEnd();
        }
        throw;
    }
    if (options.onEnd) {
        options.onEnd();
    }
}

base::Task<bool> GlobalState::safeRunVoid(std::function<base::Task<void>()> task,
                                          SafeRunOptions options) {
    // Named first: GCC 12 destroys a lambda made inside the co_await expression twice (goes
    // with GCC 12).
    auto wrapped = [task = std::move(task)]() -> base::Task<bool> {
        co_await task();
        co_return true;
    };
    // The wrapper's `true` gives a void task a value, so a result without one means the task did
    // not finish, and the caller gets false.
    auto result = co_await safeRun<bool>(std::move(wrapped), std::move(options));
    co_return result.has_value();
}

// Without a tag neither callback is set, so the run does not touch the container through them.
SafeRunOptions GlobalState::loadingOptions(std::optional<LoadingTag> tag, bool silence,
                                           std::optional<QString> title) {
    SafeRunOptions options;
    options.silence = silence;
    options.title = std::move(title);
    if (tag) {
        // The flag is looked up when each callback runs, as the container may have changed.
        options.onStart = [this, t = *tag] { container().notifier(loadingProvider(t)).start(); };
        options.onEnd = [this, t = *tag] { container().notifier(loadingProvider(t)).stop(); };
    }
    return options;
}

base::Task<bool> GlobalState::loadingRunVoid(std::function<base::Task<void>()> task,
                                             std::optional<LoadingTag> tag, bool silence,
                                             std::optional<QString> title) {
    return safeRunVoid(std::move(task), loadingOptions(tag, silence, std::move(title)));
}

QString packageUserAgent(const PackageInfo& info) {
    return "Meta/1.19.33 Velquin/v" + info.version + " Platform/windows";
}

GlobalState& globalState() {
    static GlobalState* state = new GlobalState();  // lives until exit, never destroyed
    return *state;
}

// Drops a stop still waiting from the run before, which would otherwise switch the flag off during
// this one.
void Loading::start() {
    stopTimer_.reset();
    startTime_ = base::Executor::current().clock().now();
    setState(true);
}

// Keeps the flag on for at least kMinimumOn. If that were 1000 ms, a stop 300 ms after the start
// would wait 700 ms more. A repeated stop replaces the timer with one for the shorter remainder,
// so the switch-off time stays the same.
void Loading::stop() {
    if (!startTime_) {
        setState(false);
        return;
    }
    auto elapsed = std::chrono::duration_cast<base::Millis>(
        base::Executor::current().clock().now() - *startTime_);
    if (elapsed >= kMinimumOn) {
        setState(false);
        return;
    }
    auto seen = *startTime_;
    stopTimer_ = std::make_unique<base::Timer>();
    stopTimer_->start(kMinimumOn - elapsed, [this, seen] {
        // A start() since then has set another start time, and this timer then leaves the flag
        // alone.
        if (startTime_ == seen) {
            setState(false);
        }
    });
}

const reactive::Family<LoadingTag, reactive::NotifierProvider<Loading>> loadingProvider(
    "loadingProvider", [](const LoadingTag&, std::string name) {
        return std::make_unique<reactive::NotifierProvider<Loading>>(std::move(name));
    });

std::unique_ptr<reactive::Container> makeContainer(std::vector<reactive::Override> overrides) {
    reactive::ContainerOptions options;
    options.overrides = std::move(overrides);
    base::Executor* executor = base::Executor::currentOrNull();
    if (executor) {
        // The liveness flag is checked before the raw executor pointer is used, so work scheduled
        // after the executor has gone is dropped. Without a current executor, `schedule` keeps its
        // default.
        options.schedule = [executor, alive = executor->liveness()](std::function<void()> fn) {
            if (*alive) {
                executor->post(std::move(fn));
            }
        };
    }
    return std::make_unique<reactive::Container>(std::move(options));
}

}  // namespace velquin
