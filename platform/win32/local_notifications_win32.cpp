// Notifications on Windows as notification-area balloons (Shell_NotifyIcon with NIF_INFO),
// which Windows 10 and 11 show as toasts. An icon of the app's own sits in the notification
// area only while a balloon is up; a click on the balloon is the tap. The icon's window lives
// on a thread of its own with its own message loop, like the hot keys'.
//
// What balloons cannot do: a click cannot start the app once it has ended (there is no
// activator; the application user model id and activator GUID go unused), so launchResponse()
// is always none; a click in the Action Center after the balloon is gone reaches nobody; one
// balloon shows at a time, so a new one replaces the last whatever its id; and there is no
// "Open" button.
#include <windows.h>

// After windows.h, whose types it needs.
#include <shellapi.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/local_notifications.h"

namespace platform {

namespace {

constexpr UINT kCallbackMessage = WM_APP + 3;
constexpr UINT kShowMessage = WM_APP + 4;
constexpr UINT kIconId = 1;
constexpr int kAppIconResource = 101;

std::wstring wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Balloon texts are bounded (63 characters of title, 255 of body): longer ones are cut, never
// inside a surrogate pair.
template <size_t N>
void copyText(wchar_t (&field)[N], const std::wstring& text) {
    size_t n = std::min(text.size(), N - 1);
    if (n < text.size() && n > 0 && IS_HIGH_SURROGATE(text[n - 1])) {
        --n;
    }
    std::copy_n(text.begin(), n, field);
    field[n] = L'\0';
}

class BalloonNotifications final : public LocalNotifications {
public:
    ~BalloonNotifications() override {
        if (window_ != nullptr) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void initialize(const LocalNotificationSettings& settings, OnResponse onResponse) override {
        if (thread_.joinable()) {
            return;
        }
        tip_ = wide(settings.appName);
        onResponse_ = std::move(onResponse);
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
        if (window_ == nullptr) {
            throw LocalNotificationsUnavailable("the notification window could not be created");
        }
    }

    void show(const LocalNotificationContent& content) override {
        if (window_ == nullptr) {
            throw std::runtime_error("notifications are not initialised");
        }
        Request request{&content, false};
        // Handled on the window's thread; SendMessage waits for it.
        SendMessageW(window_, kShowMessage, 0, reinterpret_cast<LPARAM>(&request));
        if (!request.shown) {
            throw std::runtime_error("the notification area refused the notification");
        }
    }

    std::optional<std::optional<std::string>> launchResponse() override { return std::nullopt; }

private:
    struct Request {
        const LocalNotificationContent* content;
        bool shown;
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self =
            reinterpret_cast<BalloonNotifications*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr) {
            switch (message) {
                case kShowMessage: {
                    auto* request = reinterpret_cast<Request*>(lParam);
                    request->shown = self->showBalloon(*request->content);
                    return 0;
                }
                case kCallbackMessage:
                    self->balloonEvent(LOWORD(lParam));
                    return 0;
                case WM_CLOSE:
                    self->removeIcon();
                    DestroyWindow(hwnd);
                    return 0;
                case WM_DESTROY:
                    PostQuitMessage(0);
                    return 0;
                default:
                    break;
            }
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void run() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &BalloonNotifications::windowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc);
        HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      instance, nullptr);
        if (window != nullptr) {
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        icon_ = LoadIconW(instance, MAKEINTRESOURCEW(kAppIconResource));
        if (icon_ == nullptr) {
            icon_ = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
        }
        {
            std::lock_guard lock(mutex_);
            window_ = window;
            started_ = true;
        }
        ready_.notify_all();
        if (window == nullptr) {
            return;
        }
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }

    NOTIFYICONDATAW iconData(UINT flags) const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window_;
        data.uID = kIconId;
        data.uFlags = flags;
        data.uCallbackMessage = kCallbackMessage;
        data.hIcon = icon_;
        copyText(data.szTip, tip_);
        return data;
    }

    bool showBalloon(const LocalNotificationContent& content) {
        if (!added_) {
            NOTIFYICONDATAW data = iconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
            if (!Shell_NotifyIconW(NIM_ADD, &data)) {
                return false;
            }
            data.uVersion = NOTIFYICON_VERSION_4;
            Shell_NotifyIconW(NIM_SETVERSION, &data);
            added_ = true;
        }
        NOTIFYICONDATAW data = iconData(NIF_INFO | NIF_MESSAGE | NIF_ICON | NIF_TIP);
        copyText(data.szInfoTitle, wide(content.title));
        copyText(data.szInfo, wide(content.body));
        data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON | NIIF_RESPECT_QUIET_TIME;
        data.hBalloonIcon = icon_;
        if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
            return false;
        }
        std::lock_guard lock(mutex_);
        payload_ = content.payload;
        return true;
    }

    void balloonEvent(UINT event) {
        if (event == NIN_BALLOONUSERCLICK) {
            std::optional<std::string> payload;
            {
                std::lock_guard lock(mutex_);
                payload = payload_;
                payload_.reset();
            }
            removeIcon();
            if (payload && onResponse_) {
                onResponse_(*payload);
            }
        } else if (event == NIN_BALLOONTIMEOUT) {
            {
                std::lock_guard lock(mutex_);
                payload_.reset();
            }
            removeIcon();
        }
    }

    void removeIcon() {
        if (added_) {
            NOTIFYICONDATAW data = iconData(0);
            Shell_NotifyIconW(NIM_DELETE, &data);
            added_ = false;
        }
    }

    static constexpr wchar_t kWindowClass[] = L"VelquinNotificationWindow";

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    bool added_ = false;
    std::wstring tip_;
    OnResponse onResponse_;
    std::optional<std::string> payload_;
};

}  // namespace

std::shared_ptr<LocalNotifications> makeSystemLocalNotifications() {
    return std::make_shared<BalloonNotifications>();
}

}  // namespace platform
