// Global hot keys on Windows: RegisterHotKey on a message-only window that lives on its own
// thread with its own message loop, so presses arrive even while the UI thread is busy.
// setHotKeys hands its work to that thread and waits for it.
#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/hot_keys.h"

namespace platform {
namespace {

constexpr UINT kApplyMessage = WM_APP + 7;
constexpr wchar_t kWindowClass[] = L"VelquinHotKeyWindow";

// Windows virtual-key codes of USB HID usage codes (page in the upper 16 bits); 0 for none.
UINT virtualKeyOf(uint32_t code) {
    uint32_t page = code >> 16;
    uint32_t id = code & 0xFFFF;
    if (page == 0x0C) {
        switch (id) {
            case 0xCD:
                return VK_MEDIA_PLAY_PAUSE;
            case 0xB7:
                return VK_MEDIA_STOP;
            case 0xB5:
                return VK_MEDIA_NEXT_TRACK;
            case 0xB6:
                return VK_MEDIA_PREV_TRACK;
            case 0xE2:
                return VK_VOLUME_MUTE;
            case 0xE9:
                return VK_VOLUME_UP;
            case 0xEA:
                return VK_VOLUME_DOWN;
            default:
                return 0;
        }
    }
    if (page != 0x07) {
        return 0;
    }
    if (id >= 0x04 && id <= 0x1D) {
        return 'A' + (id - 0x04);
    }
    if (id >= 0x1E && id <= 0x26) {
        return '1' + (id - 0x1E);
    }
    if (id >= 0x3A && id <= 0x45) {
        return VK_F1 + (id - 0x3A);
    }
    if (id >= 0x68 && id <= 0x73) {
        return VK_F13 + (id - 0x68);
    }
    if (id >= 0x59 && id <= 0x61) {
        return VK_NUMPAD1 + (id - 0x59);
    }
    static const std::map<uint32_t, UINT> table = {
        {0x27, '0'},
        {0x28, VK_RETURN},
        {0x29, VK_ESCAPE},
        {0x2A, VK_BACK},
        {0x2B, VK_TAB},
        {0x2C, VK_SPACE},
        {0x2D, VK_OEM_MINUS},
        {0x2E, VK_OEM_PLUS},
        {0x2F, VK_OEM_4},
        {0x30, VK_OEM_6},
        {0x31, VK_OEM_5},
        {0x33, VK_OEM_1},
        {0x34, VK_OEM_7},
        {0x35, VK_OEM_3},
        {0x36, VK_OEM_COMMA},
        {0x37, VK_OEM_PERIOD},
        {0x38, VK_OEM_2},
        {0x39, VK_CAPITAL},
        {0x46, VK_SNAPSHOT},
        {0x47, VK_SCROLL},
        {0x48, VK_PAUSE},
        {0x49, VK_INSERT},
        {0x4A, VK_HOME},
        {0x4B, VK_PRIOR},
        {0x4C, VK_DELETE},
        {0x4D, VK_END},
        {0x4E, VK_NEXT},
        {0x4F, VK_RIGHT},
        {0x50, VK_LEFT},
        {0x51, VK_DOWN},
        {0x52, VK_UP},
        {0x53, VK_NUMLOCK},
        {0x54, VK_DIVIDE},
        {0x55, VK_MULTIPLY},
        {0x56, VK_SUBTRACT},
        {0x57, VK_ADD},
        {0x58, VK_RETURN},
        {0x62, VK_NUMPAD0},
        {0x63, VK_DECIMAL},
        {0x65, VK_APPS},
        {0x7F, VK_VOLUME_MUTE},
        {0x80, VK_VOLUME_UP},
        {0x81, VK_VOLUME_DOWN},
    };
    auto it = table.find(id);
    return it == table.end() ? 0 : it->second;
}

std::string systemMessage(DWORD error) {
    if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
        return "the key is already taken by another program";
    }
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = "error " + std::to_string(error);
    if (n > 0 && text != nullptr) {
        int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr,
                                       nullptr);
        std::string utf8(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8.data(), size, nullptr,
                            nullptr);
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
            utf8.pop_back();
        out = utf8;
    }
    if (text != nullptr) {
        LocalFree(text);
    }
    return out;
}

class Win32HotKeys final : public HotKeysNative {
public:
    Win32HotKeys() {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
    }
    ~Win32HotKeys() override {
        if (window_ != nullptr) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::vector<HotKeyFailure> setHotKeys(const std::vector<HotKeySpec>& specs) override {
        if (window_ == nullptr) {
            throw std::runtime_error("the hot-key window could not be created");
        }
        Request request{&specs, {}};
        // SendMessage to another thread's window waits until that thread has handled it.
        SendMessageW(window_, kApplyMessage, 0, reinterpret_cast<LPARAM>(&request));
        return request.failures;
    }

    void listen(std::function<void(uint32_t)> onPress) override {
        std::lock_guard lock(mutex_);
        onPress_ = std::move(onPress);
    }

private:
    struct Request {
        const std::vector<HotKeySpec>* specs;
        std::vector<HotKeyFailure> failures;
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Win32HotKeys*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr) {
            if (message == kApplyMessage) {
                self->apply(*reinterpret_cast<Request*>(lParam));
                return 0;
            }
            if (message == WM_HOTKEY) {
                self->pressed(static_cast<uint32_t>(wParam));
                return 0;
            }
            if (message == WM_CLOSE) {
                self->unregisterAll();
                DestroyWindow(hwnd);
                return 0;
            }
            if (message == WM_DESTROY) {
                PostQuitMessage(0);
                return 0;
            }
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void run() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &Win32HotKeys::windowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc);
        HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      instance, nullptr);
        if (window != nullptr) {
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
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

    void unregisterAll() {
        for (int id : registered_) {
            UnregisterHotKey(window_, id);
        }
        registered_.clear();
    }

    void apply(Request& request) {
        unregisterAll();
        for (const HotKeySpec& spec : *request.specs) {
            UINT modifiers = MOD_NOREPEAT;
            std::string refused;
            for (HotKeyModifier m : spec.modifiers) {
                switch (m) {
                    case HotKeyModifier::alt:
                        modifiers |= MOD_ALT;
                        break;
                    case HotKeyModifier::control:
                        modifiers |= MOD_CONTROL;
                        break;
                    case HotKeyModifier::shift:
                        modifiers |= MOD_SHIFT;
                        break;
                    case HotKeyModifier::meta:
                        modifiers |= MOD_WIN;
                        break;
                    case HotKeyModifier::capsLock:
                    case HotKeyModifier::fn:
                        refused = "Caps Lock and Fn cannot be part of a global hot key";
                        break;
                }
            }
            UINT key = virtualKeyOf(spec.keyCode);
            if (refused.empty() && key == 0) {
                refused = "the key has no Windows key code";
            }
            // Ids of RegisterHotKey run from 0 to 0xBFFF.
            if (refused.empty() && spec.actionId > 0xBFFF) {
                refused = "the action id is out of range";
            }
            if (refused.empty()) {
                int id = static_cast<int>(spec.actionId);
                if (RegisterHotKey(window_, id, modifiers, key)) {
                    registered_.push_back(id);
                    continue;
                }
                refused = systemMessage(GetLastError());
            }
            request.failures.push_back({spec.actionId, refused});
        }
    }

    void pressed(uint32_t actionId) {
        std::function<void(uint32_t)> onPress;
        {
            std::lock_guard lock(mutex_);
            onPress = onPress_;
        }
        if (onPress) {
            onPress(actionId);
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    HWND window_ = nullptr;
    std::vector<int> registered_;
    std::function<void(uint32_t)> onPress_;
};

}  // namespace

std::shared_ptr<HotKeysNative> systemHotKeys() {
    static auto keys = std::make_shared<Win32HotKeys>();
    return keys;
}

}  // namespace platform
