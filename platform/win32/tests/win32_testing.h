#pragma once
// What the Windows tests share: whether they run under Wine, a message pump, and an app side
// for a native half's method channel on a virtual loop.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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

// The folder of this test program, where its helper programs lie.
inline std::filesystem::path programFolder() {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return std::filesystem::path(exe).parent_path();
}

// Starts `exe` with `arguments` (quoted by the caller); its process handle, null on failure.
inline HANDLE startProgram(const std::filesystem::path& exe, const std::wstring& arguments) {
    std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Runs a program to its end (pumping this thread's messages meanwhile); its exit code, 99 when
// it could not start, 98 when it did not end within `ms`.
inline DWORD runProgram(const std::filesystem::path& exe, const std::wstring& arguments,
                        DWORD ms = 60000) {
    HANDLE process = startProgram(exe, arguments);
    if (process == nullptr) {
        return 99;
    }
    DWORD code = 98;
    if (pumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, ms)) {
        GetExitCodeProcess(process, &code);
    }
    CloseHandle(process);
    return code;
}

// A 16x16 icon file with one 32-bit image.
inline void writeTestIcon(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t pixels = 16 * 16 * 4;
    const uint32_t mask = 16 * 4;
    u16(0);
    u16(1);
    u16(1);
    out.put(16);
    out.put(16);
    out.put(0);
    out.put(0);
    u16(1);
    u16(32);
    u32(40 + pixels + mask);
    u32(6 + 16);
    u32(40);
    u32(16);
    u32(32);
    u16(1);
    u16(32);
    for (int i = 0; i < 6; ++i) {
        u32(0);
    }
    for (uint32_t i = 0; i < pixels / 4; ++i) {
        u32(0xFF2080E0);
    }
    for (uint32_t i = 0; i < mask; ++i) {
        out.put(0);
    }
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
