#include "platform/plugins/tray_plugin.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdint>
#include <stdexcept>

namespace platform {
namespace {

using base::Json;

class BadArguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString qtext(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

std::shared_ptr<TrayPlugin> TrayPlugin::install(engine::ChannelMessenger& messenger) {
    std::shared_ptr<TrayPlugin> plugin(new TrayPlugin(messenger));
    messenger.setNativeHandler(kChannel, plugin);
    return plugin;
}

TrayPlugin::TrayPlugin(engine::ChannelMessenger& messenger)
    : messenger_(messenger), context_(std::make_unique<QObject>()) {}

TrayPlugin::~TrayPlugin() {
    if (icon_) {
        icon_->hide();
    }
}

void TrayPlugin::send(std::string method, Json arguments) {
    messenger_.invokeApp(kChannel, std::move(method), std::move(arguments));
}

void TrayPlugin::onMethodCall(const std::string& method, const Json& arguments,
                              engine::MethodReply reply) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        reply(engine::MethodResult::error("unavailable", "the tray needs a QApplication"));
        return;
    }
    if (method == "show") {
        try {
            reply(show(arguments));
        } catch (const BadArguments& e) {
            reply(engine::MethodResult::error("bad_arguments", std::string("show: ") + e.what()));
        }
        return;
    }
    if (method == "hide") {
        if (icon_) {
            icon_->hide();
        }
        reply(engine::MethodResult::success());
        return;
    }
    if (method == "openMenu") {
        // The host may already have opened it for the same request.
        if (icon_ && icon_->isVisible() && menu_ && !menu_->isVisible()) {
            menu_->popup(QCursor::pos());
        }
        reply(engine::MethodResult::success());
        return;
    }
    reply(engine::MethodResult::notImplemented());
}

engine::MethodResult TrayPlugin::show(const Json& args) {
    const Json* iconMap = base::findMember(args, "icon");
    auto path = iconMap ? base::getString(*iconMap, "path") : std::nullopt;
    if (!path) {
        throw BadArguments("\"icon\" must hold a \"path\"");
    }
    const Json* items = base::findMember(args, "menu");
    if (items == nullptr || !items->is_array()) {
        throw BadArguments("\"menu\" must be a list");
    }
    QIcon image(qtext(*path));
    if (!QFileInfo::exists(qtext(*path)) || image.isNull()) {
        return engine::MethodResult::error("icon_unavailable", "cannot load the icon " + *path);
    }

    auto menu = std::make_unique<QMenu>();
    for (const Json& item : *items) {
        auto id = base::getInt(item, "id");
        auto type = base::getString(item, "type");
        if (!id || !type) {
            throw BadArguments("every menu item needs an integer \"id\" and a \"type\"");
        }
        if (*type == "separator") {
            menu->addSeparator();
            continue;
        }
        if (*type != "action" && *type != "checkbox") {
            throw BadArguments("unknown menu item type \"" + *type + "\"");
        }
        QString label = qtext(base::getString(item, "label").value_or(""));
        if (auto detail = base::getString(item, "detail"); detail && !detail->empty()) {
            // A tab puts the hint in the menu's shortcut column.
            label += QLatin1Char('\t') + qtext(*detail);
        }
        QAction* action = menu->addAction(label);
        action->setEnabled(base::getBool(item, "enabled").value_or(true));
        bool checkbox = *type == "checkbox";
        bool checked = checkbox && base::getBool(item, "checked").value_or(false);
        action->setCheckable(checkbox);
        action->setChecked(checked);
        int64_t itemId = *id;
        QObject::connect(action, &QAction::triggered, context_.get(),
                         [this, action, checkbox, checked, itemId] {
                             // The app's next spec carries the new state; until then the entry
                             // shows what the app said.
                             if (checkbox) {
                                 action->setChecked(checked);
                             }
                             send("onMenuItemSelected", Json::object({{"id", itemId}}));
                         });
    }

    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated, context_.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Context) {
                                 send("onMenuRequested");
                             } else {
                                 send("onIconActivated");
                             }
                         });
    }
    icon_->setIcon(image);
    icon_->setToolTip(qtext(base::getString(args, "toolTip").value_or("")));
    icon_->setContextMenu(menu.get());
    if (menu_) {
        menu_.release()->deleteLater();
    }
    menu_ = std::move(menu);
    icon_->show();
    return engine::MethodResult::success(QSystemTrayIcon::isSystemTrayAvailable() &&
                                         icon_->isVisible());
}

}  // namespace platform
