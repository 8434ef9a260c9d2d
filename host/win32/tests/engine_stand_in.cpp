// A stand-in for the UI engine's Windows embedding and for the app, linked into the host's Wine
// test program only: the real engine and app need Qt for Windows, which Debian does not build.
// The stand-in engine runs the UI loop on the thread's window messages, gives each plug-in a
// registrar on the process's channels and a child view window, and offers top-level messages to
// the plug-ins' delegates. The stand-in app, started on the loop's first turn, talks to the
// plug-ins over their channels as the app does and writes what it sees, one line at a time, to
// the file named by VELQUIN_HOST_TEST_LOG.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/executor.h"
#include "base/json.h"
#include "base/task.h"
#include "engine/services/method_channel.h"
#include "host/win32/engine_embedding.h"
#include "platform/deep_links.h"
#include "platform/win32/tests/win32_testing.h"

namespace velquin::embedding {

EngineProject::EngineProject(std::wstring assetsPath, std::wstring icuDataPath,
                             std::wstring appLibraryPath)
    : assetsPath_(std::move(assetsPath)),
      icuDataPath_(std::move(icuDataPath)),
      appLibraryPath_(std::move(appLibraryPath)) {}

UINT dpiForMonitor(HMONITOR) {
    return 96;
}

void resyncOutputStreams() {}

namespace {

using base::Json;

// The UI loop on this thread's window messages: posted work and timers arrive as messages of a
// message-only window, so they run inside the host's own message loop.
class MessageLoopExecutor final : public base::Executor {
public:
    MessageLoopExecutor() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &MessageLoopExecutor::windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelquinStandInLoop";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MessageLoopExecutor() override {
        destroyDetachedTasks();
        markDestroyed();
        DestroyWindow(window_);
    }

    void post(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(fn));
        }
        PostMessageW(window_, kRunPosted, 0, 0);
    }
    base::TimerId postDelayed(base::Millis delay, std::function<void()> fn) override {
        base::TimerId id = ++nextTimer_;
        timers_[id] = std::move(fn);
        SetTimer(window_, static_cast<UINT_PTR>(id),
                 static_cast<UINT>(std::max<int64_t>(delay.count(), USER_TIMER_MINIMUM)), nullptr);
        return id;
    }
    void cancel(base::TimerId id) override {
        KillTimer(window_, static_cast<UINT_PTR>(id));
        timers_.erase(id);
    }
    base::Clock& clock() override { return base::SystemClock::instance(); }
    void beginExternalWork() override {}
    void endExternalWork() override {}

private:
    static constexpr UINT kRunPosted = WM_APP + 40;

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<MessageLoopExecutor*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && message == kRunPosted) {
            std::function<void()> fn;
            {
                std::lock_guard lock(self->mutex_);
                if (self->posted_.empty()) {
                    return 0;
                }
                fn = std::move(self->posted_.front());
                self->posted_.pop_front();
            }
            base::runGuarded(fn);
            return 0;
        }
        if (self != nullptr && message == WM_TIMER) {
            KillTimer(hwnd, wParam);
            auto it = self->timers_.find(static_cast<base::TimerId>(wParam));
            if (it != self->timers_.end()) {
                std::function<void()> fn = std::move(it->second);
                self->timers_.erase(it);
                base::runGuarded(fn);
            }
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    std::map<base::TimerId, std::function<void()>> timers_;
    base::TimerId nextTimer_ = 0;
};

void log(const std::string& line) {
    const char* file = std::getenv("VELQUIN_HOST_TEST_LOG");
    if (file != nullptr) {
        std::ofstream(file, std::ios::app) << line << "\n";
    }
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) {
        out += (out.empty() ? "" : separator) + p;
    }
    return out;
}

// The app's side of a channel call, as one line: the answer, or the error's code.
base::Task<std::string> callNative(const char* channel, std::string method, Json arguments) {
    try {
        Json answer = co_await engine::MethodChannel(channel).invokeMethod(std::move(method),
                                                                           std::move(arguments));
        co_return base::dumpCompact(answer);
    } catch (const engine::PlatformException& e) {
        co_return "error " + e.code();
    } catch (const engine::MissingPluginException&) {
        co_return "missing";
    }
}

base::Subscription linkListening;

// What the app does with the plug-ins at its start.
base::Task<void> runStandInApp(std::vector<std::string> arguments,
                               std::vector<std::string> registered) {
    log("arguments: " + join(arguments, " "));
    log("registered: " + join(registered, " "));
    engine::MethodChannel("window").setMethodCallHandler(
        [](const std::string& method, const Json& args) -> base::Task<Json> {
            if (method == "onEvent") {
                log("event: " + base::getString(args, "name").value_or(""));
            }
            co_return nullptr;
        });
    linkListening = platform::DeepLinks::instance().listen(
        [](const std::string& link) { log("link: " + link); });

    const std::filesystem::path icon =
        std::filesystem::temp_directory_path() /
        ("velquin-host-test-" + std::to_string(GetCurrentProcessId()) + ".ico");
    platform::testing::writeTestIcon(icon);
    Json tray = Json::object({
        {"id", "velquin"},
        {"toolTip", "Velquin VPN"},
        {"icon", Json::object({{"path", icon.string()}, {"size", 16}})},
        {"menu", Json::array({Json::object({{"id", 1}, {"type", "normal"}, {"label", "Show"}})})},
    });
    log("tray: " + co_await callNative("tray", "show", std::move(tray)));
    log("ssid: " + co_await callNative("wifi_ssid", "getSsid", nullptr));
    log("window: " + co_await callNative("window", "isVisible", nullptr));
    for (const std::string& a : arguments) {
        if (a.rfind("--stand-in-proxy=", 0) == 0) {
            Json start = Json::object(
                {{"port", std::stoi(a.substr(17))}, {"bypassDomain", Json::array({"<local>"})}});
            log("proxy: " + co_await callNative("proxy", "StartProxy", std::move(start)));
        }
    }
    log("ready");
}

class StandInEngine;

class StandInRegistrar final : public PluginRegistrar {
public:
    explicit StandInRegistrar(StandInEngine& engine) : engine_(engine) {}
    engine::ChannelMessenger& messenger() override { return engine::ChannelMessenger::instance(); }
    HWND viewWindow() override;
    void addWindowProcDelegate(WindowProcDelegate delegate) override;
    void keep(std::shared_ptr<void> plugin) override;

private:
    StandInEngine& engine_;
};

class StandInView final : public View {
public:
    StandInView(int width, int height) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelquinStandInView";
        RegisterClassW(&wc);
        // A child of no window yet: the host places it in the main window.
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                                  height, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    ~StandInView() override { DestroyWindow(window_); }
    HWND nativeWindow() override { return window_; }

private:
    HWND window_ = nullptr;
};

class StandInEngine final : public Engine {
public:
    explicit StandInEngine(HWND view) : view_(view), registrar_(*this) {}

    PluginRegistrar* registrarForPlugin(const std::string& name) override {
        registered.push_back(name);
        return &registrar_;
    }
    void reloadSystemFonts() override {}
    void setNextFrameCallback(std::function<void()> callback) override {
        base::Executor::current().post(std::move(callback));
    }
    std::optional<LRESULT> processExternalWindowMessage(HWND, UINT, WPARAM, LPARAM) override {
        return std::nullopt;
    }

    HWND view_;
    StandInRegistrar registrar_;
    std::vector<std::string> registered;
    std::vector<PluginRegistrar::WindowProcDelegate> delegates;
    std::vector<std::shared_ptr<void>> kept;
};

HWND StandInRegistrar::viewWindow() {
    return engine_.view_;
}
void StandInRegistrar::addWindowProcDelegate(WindowProcDelegate delegate) {
    engine_.delegates.push_back(std::move(delegate));
}
void StandInRegistrar::keep(std::shared_ptr<void> plugin) {
    engine_.kept.push_back(std::move(plugin));
}

class StandInViewController final : public ViewController {
public:
    StandInViewController(int width, int height, const EngineProject& project)
        : view_(width, height), engine_(view_.nativeWindow()) {
        // The app starts once the message loop runs, after the plug-ins are registered.
        base::Executor::current().post([this, arguments = project.entrypointArguments()] {
            runStandInApp(arguments, engine_.registered).detach();
        });
    }
    ~StandInViewController() override {
        // The plug-ins go before their window and channels.
        engine_.delegates.clear();
        engine_.kept.clear();
    }

    Engine* engine() override { return &engine_; }
    View* view() override { return &view_; }
    std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam) override {
        for (auto& delegate : engine_.delegates) {
            if (auto result = delegate(window, message, wparam, lparam)) {
                return result;
            }
        }
        return std::nullopt;
    }
    void forceRedraw() override { InvalidateRect(view_.nativeWindow(), nullptr, FALSE); }

private:
    StandInView view_;
    StandInEngine engine_;
};

}  // namespace

std::unique_ptr<ViewController> ViewController::create(int width, int height,
                                                       const EngineProject& project) {
    // The UI loop of the process, installed on the window's thread when the first view is made.
    static auto* loop = new MessageLoopExecutor();
    static base::ScopedCurrentExecutor current(loop);
    return std::make_unique<StandInViewController>(width, height, project);
}

}  // namespace velquin::embedding
