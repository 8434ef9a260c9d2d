/*
 * Keeps one notification area icon with a context menu and reports what the user does with it.
 * Commands arrive in onMethodCall; clicks arrive as messages in windowProc, which finds its object
 * through the window's user data and passes them on with send. The field added_ records whether
 * the shell holds the icon and decides between adding and modifying, so "show" serves for both the
 * first display and later updates. "openMenu" does nothing until a "show" has added the icon and
 * built the menu.
 */
#include "platform/win32/tray_plugin_win32.h"

#include <cwchar>
#include <stdexcept>

namespace platform {
namespace {

using base::Json;

// The message the shell sends to the hidden window for events on the icon. The tray test sends the
// same number itself, so both have to change together.
constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"VelquinTrayWindow";

// Thrown for arguments that cannot be used; onMethodCall turns it into a "bad_arguments" answer.
class BadArguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::wstring wide(const std::string& text) {
    // A length of 0 makes MultiByteToWideChar fail, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // The first call only measures, the second fills. As the length is given explicitly, n counts
    // no terminating zero: the two bytes of "é" give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The icon's number for the stable id: the same program always gets the same one.
UINT iconIdOf(const std::string& stableId) {
    UINT hash = 2166136261u;
    for (unsigned char c : stableId) {
        hash = (hash ^ c) * 16777619u;
    }
    // Zero is kept out of the possible results, so an icon's number is at least 1.
    return hash == 0 ? 1 : hash;
}

}  // namespace

std::shared_ptr<Win32TrayPlugin> Win32TrayPlugin::install(engine::ChannelMessenger& messenger,
                                                          HINSTANCE instance) {
    std::shared_ptr<Win32TrayPlugin> plugin(new Win32TrayPlugin(messenger, instance));
    messenger.setNativeHandler(kChannel, plugin);
    return plugin;
}

Win32TrayPlugin::Win32TrayPlugin(engine::ChannelMessenger& messenger, HINSTANCE instance)
    : messenger_(messenger) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Win32TrayPlugin::windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
    // A top-level hidden window (not message-only): it must receive "TaskbarCreated".
    window_ =
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    // Messages sent while the window is being created come before this line; windowProc finds a
    // null pointer for them and leaves them to DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    data_.cbSize = sizeof(data_);
    data_.hWnd = window_;
    data_.uCallbackMessage = kCallbackMessage;
}

Win32TrayPlugin::~Win32TrayPlugin() {
    // Must come first: the shell finds the icon to delete by window and number, so the window
    // still has to exist.
    hide();
    if (menu_ != nullptr) {
        DestroyMenu(menu_);
    }
    if (icon_ != nullptr) {
        DestroyIcon(icon_);
    }
    if (window_ != nullptr) {
        // Cleared before the window is destroyed, so that the last messages do not reach an object
        // that is being torn down.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK Win32TrayPlugin::windowProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto* self = reinterpret_cast<Win32TrayPlugin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
        if (message == kCallbackMessage) {
            // NOTIFYICON_VERSION_4: the event is in the low word.
            switch (LOWORD(lParam)) {
                case NIN_SELECT:
                case NIN_KEYSELECT:
                case WM_LBUTTONUP:
                    self->send("onIconActivated");
                    break;
                case WM_CONTEXTMENU:
                    self->send("onMenuRequested");
                    break;
                default:
                    break;
            }
            return 0;
        }
        // A new taskbar knows nothing of the old icon. Clearing added_ makes addOrModify add it
        // again from the data still held; an icon that was hidden stays hidden.
        if (message == self->taskbarCreated_ && self->added_) {
            self->added_ = false;
            self->addOrModify();
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32TrayPlugin::send(std::string method, Json arguments) {
    messenger_.invokeApp(kChannel, std::move(method), std::move(arguments));
}

bool Win32TrayPlugin::addOrModify() {
    data_.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_SHOWTIP;
    data_.hIcon = icon_;
    if (!added_) {
        // When adding fails, added_ stays false, so the next "show" tries to add again instead of
        // modifying an icon the shell does not have.
        if (!Shell_NotifyIconW(NIM_ADD, &data_)) {
            return false;
        }
        // The version belongs to the icon just added and has to be set after each NIM_ADD;
        // windowProc relies on its message layout.
        data_.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data_);
        added_ = true;
        return true;
    }
    return Shell_NotifyIconW(NIM_MODIFY, &data_) != FALSE;
}

engine::MethodResult Win32TrayPlugin::show(const Json& args) {
    // The new icon and menu are completed before any field changes, so bad arguments or an
    // unreadable icon file leave the current icon and menu in place.
    const Json* iconMap = base::findMember(args, "icon");
    auto path = iconMap ? base::getString(*iconMap, "path") : std::nullopt;
    const Json* items = base::findMember(args, "menu");
    if (!path || items == nullptr || !items->is_array()) {
        throw BadArguments("\"icon\" with a \"path\" and a \"menu\" list are needed");
    }
    int size = static_cast<int>(base::getInt(*iconMap, "size").value_or(16));
    auto icon = static_cast<HICON>(
        LoadImageW(nullptr, wide(*path).c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    if (icon == nullptr) {
        return engine::MethodResult::error("icon_unavailable", "cannot load the icon " + *path);
    }

    HMENU menu = CreatePopupMenu();
    for (const Json& item : *items) {
        auto id = base::getInt(item, "id");
        auto type = base::getString(item, "type");
        // 0 is what TrackPopupMenuEx returns when nothing was chosen, so it cannot be an item's
        // id. Separators are checked too, although their id is not used.
        if (!id || !type || *id <= 0 || *id > 0xFFFF) {
            // Nothing owns the new menu and icon yet, so both are freed before the throw.
            DestroyMenu(menu);
            DestroyIcon(icon);
            throw BadArguments("every menu item needs an \"id\" from 1 to 65535 and a \"type\"");
        }
        if (*type == "separator") {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::wstring label = wide(base::getString(item, "label").value_or(""));
        if (auto detail = base::getString(item, "detail"); detail && !detail->empty()) {
            // The tab puts the detail into the menu's right-hand column, where shortcuts usually
            // stand.
            label += L"\t" + wide(*detail);
        }
        UINT flags = MF_STRING;
        if (!base::getBool(item, "enabled").value_or(true)) {
            flags |= MF_GRAYED;
        }
        if (*type == "checkbox" && base::getBool(item, "checked").value_or(false)) {
            flags |= MF_CHECKED;
        }
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(*id), label.c_str());
    }

    if (menu_ != nullptr) {
        DestroyMenu(menu_);
    }
    menu_ = menu;
    // The old icon is destroyed only after addOrModify has handed over the new one, so data_ does
    // not name a destroyed icon when the shell reads it.
    HICON old = icon_;
    icon_ = icon;
    // The shell knows an icon by window and number, so the number may change only while no icon is
    // added; otherwise modify and delete would miss it.
    if (!added_) {
        data_.uID = iconIdOf(base::getString(args, "id").value_or("velquin"));
    }
    std::wstring tip = wide(base::getString(args, "toolTip").value_or(""));
    // At most one character less than the field holds is written. The last one stays zero from the
    // initialization of data_, so a tip that is too long is cut but still terminated.
    wcsncpy(data_.szTip, tip.c_str(), sizeof(data_.szTip) / sizeof(wchar_t) - 1);
    bool shown = addOrModify();
    if (old != nullptr) {
        DestroyIcon(old);
    }
    return engine::MethodResult::success(shown);
}

void Win32TrayPlugin::hide() {
    if (added_) {
        Shell_NotifyIconW(NIM_DELETE, &data_);
        added_ = false;
    }
}

void Win32TrayPlugin::openMenu() {
    if (!added_ || menu_ == nullptr) {
        return;
    }
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only while its owner is in front.
    SetForegroundWindow(window_);
    // TPM_RETURNCMD makes the call wait and return the chosen id, with no WM_COMMAND sent. It
    // returns 0 when the menu is dismissed, and then nothing is reported.
    UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
        menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, window_, nullptr));
    // An empty message makes the window's thread go through its queue once more after the menu,
    // without which the next popup may close as soon as it opens.
    PostMessageW(window_, WM_NULL, 0, 0);
    if (chosen != 0) {
        send("onMenuItemSelected", Json::object({{"id", static_cast<int64_t>(chosen)}}));
    }
}

void Win32TrayPlugin::onMethodCall(const std::string& method, const Json& arguments,
                                   engine::MethodReply reply) {
    try {
        if (method == "show") {
            reply(show(arguments));
        } else if (method == "hide") {
            hide();
            reply(engine::MethodResult::success());
        } else if (method == "openMenu") {
            // Answered first: the popup runs its own message loop until it closes.
            reply(engine::MethodResult::success());
            openMenu();
        } else {
            reply(engine::MethodResult::notImplemented());
        }
    } catch (const BadArguments& e) {
        reply(engine::MethodResult::error("bad_arguments", method + ": " + e.what()));
    }
}

}  // namespace platform
