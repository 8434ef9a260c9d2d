#include "platform/win32/hand_over_win32.h"

#include <commctrl.h>
#include <shellapi.h>

namespace platform {
namespace {

constexpr UINT_PTR kSubclassId = 0x5651484F;

}  // namespace

HWND findRunningWindow(const wchar_t* windowClass, const wchar_t* title) {
    return FindWindowW(windowClass, title);
}

bool sendHandOverMessage(HWND window, const HandOverRequest& request,
                         std::chrono::milliseconds timeout) {
    std::string payload = encodeHandOverPayload(request);
    if (window == nullptr || !parseHandOverPayload(payload)) {
        return false;
    }
    // The running instance may take the foreground once it has the request.
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != 0) {
        AllowSetForegroundWindow(pid);
    }
    COPYDATASTRUCT data{};
    data.dwData = kHandOverCopyData;
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = payload.data();
    DWORD_PTR answer = 0;
    LRESULT sent = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                       SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                       static_cast<UINT>(timeout.count()), &answer);
    return sent != 0 && answer == TRUE;
}

namespace {

std::string utf8Of(const wchar_t* text) {
    int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string out(static_cast<size_t>(length - 1), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), length, nullptr,
                            nullptr) == 0) {
        return {};
    }
    return out;
}

}  // namespace

std::vector<std::string> processArguments() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return {};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(utf8Of(argv[i]));
    }
    LocalFree(argv);
    return arguments;
}

std::optional<std::string> deepLinkOf(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // Options of the program are not links.
        if (argument.rfind("-", 0) == 0) {
            continue;
        }
        // "C:\..." is a path on a drive, not a link of scheme "C".
        if (argument.size() >= 2 && argument[1] == ':') {
            continue;
        }
        if (parseHandOverPayload(encodeHandOverPayload(HandOverRequest::forLink(argument)))) {
            return argument;
        }
    }
    return std::nullopt;
}

Win32HandOverReceiver::Win32HandOverReceiver(HWND window,
                                             std::function<void(const HandOverRequest&)> onRequest)
    : window_(window), onRequest_(std::move(onRequest)) {
    SetWindowSubclass(window_, &Win32HandOverReceiver::subclassProc, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
}

Win32HandOverReceiver::~Win32HandOverReceiver() {
    RemoveWindowSubclass(window_, &Win32HandOverReceiver::subclassProc, kSubclassId);
}

std::optional<LRESULT> Win32HandOverReceiver::receive(
    UINT message, LPARAM lParam, const std::function<void(const HandOverRequest&)>& onRequest) {
    if (message != WM_COPYDATA) {
        return std::nullopt;
    }
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (copy == nullptr || copy->dwData != kHandOverCopyData) {
        return std::nullopt;
    }
    if (copy->cbData == 0 || copy->cbData > kMaxHandOverPayload || copy->lpData == nullptr) {
        return FALSE;
    }
    auto request = parseHandOverPayload(
        std::string_view(static_cast<const char*>(copy->lpData), copy->cbData));
    if (!request) {
        return FALSE;
    }
    onRequest(*request);
    return TRUE;
}

LRESULT CALLBACK Win32HandOverReceiver::subclassProc(HWND hwnd, UINT message, WPARAM wParam,
                                                     LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32HandOverReceiver*>(data);
    if (auto answer = receive(message, lParam, self->onRequest_)) {
        return *answer;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace platform
