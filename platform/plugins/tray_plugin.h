#pragma once
// The native half of the "tray" channel: a QSystemTrayIcon with a QMenu built from the item
// maps of "show". On Linux the icon reaches the desktop through a StatusNotifierItem (or an
// XEmbed tray), so "show" answers true only while such a tray host shows it. Needs a
// QApplication (the menu is a widget); without one every call fails with "unavailable".
//
// Reports "onIconActivated" for a click, "onMenuRequested" when the host asks for the menu and
// "onMenuItemSelected" {"id"} for a chosen entry.

#include <memory>
#include <string>

#include "engine/services/method_channel.h"

class QMenu;
class QObject;
class QSystemTrayIcon;

namespace platform {

class TrayPlugin final : public engine::NativeMethodHandler {
public:
    static constexpr const char* kChannel = "tray";

    // Makes the half and installs it on the messenger's "tray" channel (which must outlive it).
    static std::shared_ptr<TrayPlugin> install(engine::ChannelMessenger& messenger);
    ~TrayPlugin() override;

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      engine::MethodReply reply) override;

    // For tests: what the icon currently offers.
    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

private:
    explicit TrayPlugin(engine::ChannelMessenger& messenger);
    engine::MethodResult show(const base::Json& arguments);
    void send(std::string method, base::Json arguments = nullptr);

    engine::ChannelMessenger& messenger_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace platform
