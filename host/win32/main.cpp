// The host program's entry on Windows: the stale-proxy switch, the hand-over to a running
// instance, then the hidden main window with the engine and the app, and the message loop.
#include <windows.h>

#include <string>
#include <vector>

#include "host/win32/engine_embedding.h"
#include "host/win32/engine_window.h"
#include "host/win32/plugin_exports.h"
#include "host/win32/utils.h"
#include "platform/win32/window_identity.h"

namespace {

constexpr const char kClearStaleProxySwitch[] = "--clear-stale-proxy";
// The one engine option the host sets; its meaning is the engine's.
constexpr int kHostEngineOption = 2;

// The app's sentence for a start that the running instance did not take; the host has no
// catalogue of its own, so it is the English one.
constexpr const wchar_t kInstanceNotAnswering[] =
    L"Velquin VPN is already running but does not answer. Close it, or end it in the task manager "
    L"if it is stuck, then start Velquin VPN again.";

bool HasClearStaleProxySwitch(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments) {
        if (a == kClearStaleProxySwitch) {
            return true;
        }
    }
    return false;
}

}  // namespace

int APIENTRY wWinMain(_In_ HINSTANCE instance, _In_opt_ HINSTANCE prev, _In_ wchar_t* command_line,
                      _In_ int show_command) {
    (void)instance;
    (void)prev;
    (void)command_line;
    (void)show_command;
    std::vector<std::string> arguments = velquin::GetCommandLineArguments();

    if (HasClearStaleProxySwitch(arguments)) {
        return ProxyPluginClearStaleProxy() ? 0 : 1;
    }

    if (HWND running = WindowPluginFindRunningWindow()) {
        SendAppLink(running);
        if (WindowPluginActivateWindow(running)) {
            return 0;
        }
        // Started from the shell there is no console: an instance that does not answer (a
        // stopped or hung one) is said in a box, or this start would end unseen.
        ::MessageBoxW(nullptr, kInstanceNotAnswering, platform::kWindowTitle,
                      MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return 1;
    }

    // A console when started from one (or under a debugger), so that the log is visible.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        velquin::CreateAndAttachConsole();
    }

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    velquin::embedding::EngineProject project(
        std::wstring(L"data\\") + velquin::embedding::kAssetsFolderName, L"data\\icudtl.dat",
        L"data\\app.so");
    project.setEntrypointArguments(std::move(arguments));
    project.setEngineOption(kHostEngineOption);

    velquin::EngineWindow window(project);
    velquin::Win32Window::Point origin(10, 10);
    velquin::Win32Window::Size size(1280, 720);
    if (!window.Create(platform::kWindowTitle, origin, size)) {
        return EXIT_FAILURE;
    }
    window.SetQuitOnClose(true);

    ::MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }

    ::CoUninitialize();
    return EXIT_SUCCESS;
}
