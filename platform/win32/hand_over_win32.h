#pragma once
// The hand-over between two launches on Windows: the second launch finds the running
// instance's main window by its class and title and gives it the request (the payload of
// platform/plugins/hand_over.h) as a WM_COPYDATA message, which the running instance answers
// TRUE when it took it. Windows delivers the message only within the user's desktop, and user
// interface privilege isolation keeps a less trusted sender out.

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/hand_over.h"

namespace platform {

// Marks the hand-over's WM_COPYDATA among others ("VQHO").
inline constexpr ULONG_PTR kHandOverCopyData = 0x5651484F;

// The main window of a running instance, or null.
HWND findRunningWindow(const wchar_t* windowClass, const wchar_t* title);

// Gives the request to the instance behind `window` and lets it come to the front; true when
// it took the request. Waits at most `timeout` for a hung instance.
bool sendHandOverMessage(HWND window, const HandOverRequest& request,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// This process's arguments, the program path left out; one that is not valid UTF-16 is "".
std::vector<std::string> processArguments();

// The first of a start's arguments that is a link the hand-over accepts.
std::optional<std::string> deepLinkOf(const std::vector<std::string>& arguments);

// The receiving end on the running instance's main window (subclassed; the window must
// outlive it). Requests reach `onRequest` on the window's thread.
class Win32HandOverReceiver {
public:
    Win32HandOverReceiver(HWND window, std::function<void(const HandOverRequest&)> onRequest);
    ~Win32HandOverReceiver();
    Win32HandOverReceiver(const Win32HandOverReceiver&) = delete;
    Win32HandOverReceiver& operator=(const Win32HandOverReceiver&) = delete;

    // The same check for a message that reaches the window another way (the engine's top-level
    // message handling): a value when it was a hand-over, TRUE when `onRequest` took it.
    static std::optional<LRESULT> receive(
        UINT message, LPARAM lParam, const std::function<void(const HandOverRequest&)>& onRequest);

private:
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);

    HWND window_;
    std::function<void(const HandOverRequest&)> onRequest_;
};

}  // namespace platform
