#pragma once
// What the Windows tests share: whether they run under Wine, a message pump, and an app side
// for a native half's method channel on a virtual loop.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/task.h"
#include "base/virtual_loop.h"
#include "engine/services/method_channel.h"

namespace platform::testing {

// Wine's ntdll exports its version; Windows' does not.
inline bool runsOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Dispatches this thread's window messages until `done` or `ms` of wall time have passed
// (a bound for a broken system, not a timing of the test).
inline bool pumpUntil(const std::function<bool()>& done, DWORD ms = 10000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// The app side of one channel: calls the native half, and records what it sends back.
class AppSide {
public:
    struct Call {
        std::string method;
        base::Json arguments;
    };

    AppSide(engine::ChannelMessenger& messenger, const char* channel)
        : channel_(channel, messenger) {
        channel_.setMethodCallHandler(
            [this](const std::string& method, const base::Json& args) -> base::Task<base::Json> {
                calls.push_back({method, args});
                co_return nullptr;
            });
    }

    // The native half's answer; a PlatformException for an error answer.
    base::Json invoke(const std::string& method, base::Json arguments = nullptr) {
        auto task = channel_.invokeMethod(method, std::move(arguments));
        return loop.run(task);
    }
    // The error code of an answer that should be an error; "" when it succeeded.
    std::string errorOf(const std::string& method, base::Json arguments) {
        try {
            invoke(method, std::move(arguments));
        } catch (const engine::PlatformException& e) {
            return e.code();
        }
        return "";
    }
    // What arrived from the native half so far (runs the loop first).
    std::vector<std::string> methods() {
        loop.runUntilIdle();
        std::vector<std::string> out;
        for (const Call& c : calls) {
            out.push_back(c.method);
        }
        return out;
    }
    std::vector<std::string> eventNames() {
        loop.runUntilIdle();
        std::vector<std::string> out;
        for (const Call& c : calls) {
            if (c.method == "onEvent") {
                out.push_back(base::getString(c.arguments, "name").value_or(""));
            }
        }
        return out;
    }

    base::VirtualLoop loop;
    std::vector<Call> calls;

private:
    engine::MethodChannel channel_;
};

}  // namespace platform::testing
