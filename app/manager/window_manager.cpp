/*
 * Connects the app's providers with the desktop window in both directions. Blur and auto-launch
 * settings go out to the window, while window events come in through WindowListener and lead to a
 * close, an exit, a save or a geometry capture. Blur and capture are asynchronous and their
 * answers can arrive late, so each request takes a number from a counter and its answer is stored
 * only if that number is still current. The window is reached through a set of callbacks, which
 * app() fills with the real one.
 */
#include "app/manager/window_manager.h"

#include "app/common/shell/auto_launch.h"
#include "app/common/shell/window.h"
#include "app/common/util/function.h"
#include "app/common/util/print.h"
#include "app/providers/actions/store_action.h"
#include "app/providers/actions/system.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "base/timer.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/media_query.h"
#include "reactive/views/consumer.h"

namespace velquin {

namespace {

WindowBrightness windowBrightnessOf(orlith::Brightness b) {
    return b == orlith::Brightness::dark ? WindowBrightness::dark : WindowBrightness::light;
}

class WindowManagerState final : public reactive::ConsumerState<WindowManager>,
                                 public WindowListener {
public:
    void initState() override {
        window_ = view().window;
        auto& r = ref();
        r.listenSelect(
            appSettingProvider, [](const AppSettingProps& s) { return s.autoLaunch; },
            [this](const std::optional<bool>& previous, const bool& next) {
                // Without a previous value nothing has changed yet, so there is nothing to update.
                if (!previous || *previous == next || !window_.updateAutoLaunch) {
                    return;
                }
                // The callable is copied so that the delayed call does not depend on this state,
                // which may be gone when the debouncer runs it. A further change within the delay
                // replaces the call.
                auto update = window_.updateAutoLaunch;
                debouncer().call(FunctionTag::autoLaunch, [update, next] { update(next); });
            });
        // Firing at once, with no previous value, applies the current blur when the view mounts;
        // later requests go out only if they differ.
        r.listen<WindowBlurRequest>(windowBlurRequestProvider,
                                    [this](const std::optional<WindowBlurRequest>& previous,
                                           const WindowBlurRequest& next) {
                                        if (!previous || !(*previous == next)) {
                                            applyWindowBlur(next).detach();
                                        }
                                    },
                                    {.fireImmediately = true});
        if (window_.addListener) {
            window_.addListener(this);
        }
    }

    // Stops a waiting capture and makes one under way stale, then takes back the raw pointer the
    // window holds to this listener.
    void dispose() override {
        invalidateWindowGeometryCapture();
        if (window_.removeListener) {
            window_.removeListener(this);
        }
        ConsumerState::dispose();
    }

    engine::ViewPtr build(engine::BuildContext&, reactive::ViewRef&) override {
        return view().child;
    }

    // Window events.
    void onWindowClose() override { ref().notifier(systemActionProvider).handleClose().detach(); }
    void onWindowShouldTerminate() override {
        ref().notifier(systemActionProvider).handleExit().detach();
    }
    // A maximized window's bounds are not its normal geometry, so a capture that is waiting or
    // under way is dropped.
    void onWindowMaximize() override {
        invalidateWindowGeometryCapture();
        setRoundedCorners(false);
    }
    void onWindowUnmaximize() override {
        setRoundedCorners(true);
        scheduleWindowGeometryCapture();
    }
    void onWindowMinimize() override {
        invalidateWindowGeometryCapture();
        ref().notifier(storeActionProvider).savePreferencesDebounce();
    }
    void onWindowRestore() override { scheduleWindowGeometryCapture(); }
    void onWindowEnterFullScreen() override { invalidateWindowGeometryCapture(); }

private:
    // A true answer also means that setBlur and captureNormalGeometry are set, as they are called
    // without a check of their own.
    bool hasWindow() const { return window_.exists && window_.exists(); }

    void setRoundedCorners(bool value) {
        if (hasWindow() && window_.setRoundedCorners) {
            window_.setRoundedCorners(value);
        }
    }

    base::Task<void> applyWindowBlur(WindowBlurRequest request) {
        if (!hasWindow()) {
            co_return;
        }
        const int generation = ++blurGeneration_;
        auto weak = this->weak(this);
        // The copy lives in the coroutine frame, so the callable and its captures last through the
        // await even if the state is disposed meanwhile.
        auto setBlur = window_.setBlur;
        std::optional<double> result;
        try {
            result = co_await setBlur(request);
        } catch (const std::exception& e) {
            commonPrint.log("Window blur failed: " + compactError(e), base::LogLevel::warning);
            // A failed blur is stored as none, like a window that gives no value, provided it is
            // still the newest request.
            result = std::nullopt;
        }
        // A later request that started meanwhile wins.
        if (!weak || !weak->mounted() || weak->blurGeneration_ != generation) {
            co_return;
        }
        ref().container().notifier(windowBlurProvider).setState(result);
    }

    // Each call starts the delay anew and takes a new generation, which also makes a capture
    // already under way stale. A burst of events thus gives one capture, kGeometryCaptureDelay
    // after the last.
    void scheduleWindowGeometryCapture() {
        const int generation = ++geometryGeneration_;
        captureTimer_.reset();
        captureTimer_ = std::make_unique<base::Timer>();
        captureTimer_->start(WindowManager::kGeometryCaptureDelay, [this, generation] {
            captureTimer_.reset();
            captureWindowGeometry(generation).detach();
        });
    }

    // Covers both stages: resetting the timer stops a capture that has not begun, and the new
    // generation discards the answer of one that has.
    void invalidateWindowGeometryCapture() {
        ++geometryGeneration_;
        captureTimer_.reset();
    }

    base::Task<void> captureWindowGeometry(int generation) {
        if (!hasWindow() || !mounted()) {
            co_return;
        }
        auto weak = this->weak(this);
        auto capture = window_.captureNormalGeometry;
        WindowProps current = ref().container().read(windowSettingProvider);
        std::optional<WindowProps> result;
        try {
            result = co_await capture(current);
        } catch (const std::exception& e) {
            commonPrint.log("Window geometry capture failed: " + compactError(e),
                            base::LogLevel::warning);
            // Unlike a failed blur, a failed capture leaves the stored value as it was, so the
            // last known geometry is kept.
            co_return;
        }
        // weak is tested first, because the other members may be read only while the state exists.
        // An empty result means the window had no normal geometry to give, for example while
        // maximized.
        if (!weak || !weak->mounted() || weak->geometryGeneration_ != generation || !result) {
            co_return;
        }
        ref().container().notifier(windowSettingProvider).setState(*result);
    }

    WindowManagerWindow window_;
    std::unique_ptr<base::Timer> captureTimer_;
    // Separate counters, so a new blur request does not discard a geometry capture, nor the other
    // way round.
    int geometryGeneration_ = 0;
    int blurGeneration_ = 0;
};

}  // namespace

// Each callback looks the window up when called, not when this set is built. setBlur and
// captureNormalGeometry use window() unchecked, so exists must have answered true just before,
// with no await in between.
WindowManagerWindow WindowManagerWindow::app() {
    WindowManagerWindow w;
    w.exists = [] { return window() != nullptr; };
    w.setBlur = [](const WindowBlurRequest& r) -> base::Task<std::optional<double>> {
        const QColor tint = orlith::toEngineColor(r.tint);
        co_return co_await window()->setBlur(windowBrightnessOf(r.brightness), r.enabled, tint);
    };
    w.captureNormalGeometry = [](WindowProps props) {
        return window()->captureNormalGeometry(std::move(props));
    };
    w.setRoundedCorners = [](bool value) { desktopWindow().setRoundedCorners(value).detach(); };
    w.updateAutoLaunch = [](bool value) { autoLaunch().updateStatus(value).detach(); };
    w.addListener = [](WindowListener* l) {
        desktopWindow().addListener(l);
        // Runs after the listener is added, so onWindowShouldTerminate can already be reached when
        // start-up termination ends.
        if (Window* shell = window()) {
            shell->endStartupTermination();
        }
    };
    w.removeListener = [](WindowListener* l) { desktopWindow().removeListener(l); };
    return w;
}

std::shared_ptr<engine::StateBase> WindowManager::createState() const {
    return std::make_shared<WindowManagerState>();
}

engine::ViewPtr AppMediaQuery::build(engine::BuildContext& context) const {
    const orlith::MediaQueryData* ambient = orlith::MediaQuery::maybeOf(context);
    if (ambient == nullptr) {
        return child;
    }
    orlith::MediaQueryData data = *ambient;
    // Works on a copy, so the surrounding data stays as it is and only the child sees the change.
    // For a height of 800 the limit is 240: a top inset of 241 becomes 20, while 240 itself is
    // kept.
    if (data.padding.top > 0.3 * data.size.height()) {
        data.padding.top = 20;
    }
    return engine::make<orlith::MediaQuery>(data, child);
}

}  // namespace velquin
