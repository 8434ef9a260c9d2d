#pragma once
// What the notification-area icon shows, as a whole: the icon, the tool tip and the context
// menu, and the wire form the "tray" channel carries.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.h"

namespace velquin {

enum class TrayIconPosition { leading };

struct TrayIcon {
    // The icon file's path inside the app's assets, "/"-separated.
    std::string asset;
    bool isTemplate = false;
    int size = 16;
    TrayIconPosition position = TrayIconPosition::leading;
};

struct TrayMenuAction {
    QString label;
    // A hint beside the label (the hot key).
    std::optional<QString> detail;
    bool enabled = true;
    std::function<void()> onSelect;
};

// Choosing it runs the action, which changes the setting behind it; the next spec carries the
// new checked value.
struct TrayMenuCheckbox {
    QString label;
    bool checked = false;
    std::optional<QString> detail;
    bool enabled = true;
    std::function<void()> onChange;
};

struct TrayMenuSeparator {};

using TrayMenuItem = std::variant<TrayMenuAction, TrayMenuCheckbox, TrayMenuSeparator>;

struct TraySpec {
    TrayIcon icon;
    QString toolTip;
    std::vector<TrayMenuItem> menu;
};

// Events of the tray; none carries data.
struct TrayIconActivated {};
struct TrayMenuRequested {};
struct TrayMenuItemSelected {};
using TrayEvent = std::variant<TrayIconActivated, TrayMenuRequested, TrayMenuItemSelected>;

struct EncodedTray {
    QString toolTip;
    // The item maps of the wire form.
    base::Json menu = base::Json::array();
    // Which item got which id.
    std::map<int64_t, TrayMenuItem> items;
    // The compact JSON of everything sent but the icon's resolved path, the title and the
    // stable id: equal signatures mean nothing needs sending.
    std::string signature;
};

class TrayCodec {
public:
    static constexpr int64_t kFirstId = 1024;
    // Pure and deterministic: equal specs give equal ids and signatures. Ids are taken in menu
    // order from kFirstId, one per item, separators included.
    static EncodedTray encode(const TraySpec& spec);
};

}  // namespace velquin
