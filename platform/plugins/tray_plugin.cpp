/*
 * Serves the "tray" channel with one QSystemTrayIcon and its QMenu. Requests enter through
 * onMethodCall; show() turns the app's spec into an icon and a new menu, and later calls reuse the
 * icon but replace the menu. Clicks travel the other way, from Qt signals through send() to the
 * app, carrying the ids the app gave. A spec is checked and its menu built completely before the
 * visible tray is touched, so a rejected spec leaves the previous one in place.
 */
#include "platform/plugins/tray_plugin.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QtEndian>

#include <cstdint>
#include <stdexcept>

#include "engine/painting/image_format.h"

namespace platform {
namespace {

using base::Json;

// Thrown by show() for a malformed spec and turned into a "bad_arguments" reply in onMethodCall.
class BadArguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString qtext(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Gives a null image when no format could be named, without trying to read.
QImage readNamed(const QByteArray& bytes) {
    // Declared before the reader, which keeps a pointer to it, so it is destroyed after the
    // reader.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    engine::nameImageFormat(reader);
    return reader.format().isEmpty() ? QImage() : reader.read();
}

// The pictures of an icon file, each read by the decoder its first bytes name. Qt's own icon
// loading asks every installed image plug-in (its ICO reader hands the PNG pictures inside to
// a reader that searches), which maps them all for the rest of the run. Empty when the file
// holds anything else; Qt's loading is left to those.
QIcon namedIcon(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QByteArray format = engine::imageFormatOfHead(bytes.left(12));
    QIcon icon;
    if (format == "ico") {
        // A 6-byte header (its picture count last), then 16 bytes per picture: its data's
        // length and offset in the last 8.
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        const qsizetype count = qFromLittleEndian<quint16>(data + 4);
        // Three pictures need 6 + 16 * 3 = 54 bytes; a shorter file would have the loop read
        // entries past its end.
        if (count == 0 || 6 + 16 * count > bytes.size())
            return {};
        for (qsizetype i = 0; i < count; ++i) {
            const uchar* entry = data + 6 + 16 * i;
            const quint32 length = qFromLittleEndian<quint32>(entry + 8);
            const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
            // Checked by subtraction, since offset + length could wrap in 32 bits. In a file of
            // 1000 bytes, offset 900 with length 200 fails because 200 > 100. One bad entry
            // discards the pictures already read, so the result is the whole set or nothing.
            if (offset > quint64(bytes.size()) || length > quint64(bytes.size()) - offset)
                return {};
            const QByteArray picture = bytes.mid(offset, length);
            // Bitmap pictures are left to Qt's reader.
            if (engine::imageFormatOfHead(picture.left(12)) != "png")
                return {};
            const QImage image = readNamed(picture);
            if (image.isNull())
                return {};
            // Each picture stays a separate pixmap, which lets QIcon choose the one that fits the
            // requested size.
            icon.addPixmap(QPixmap::fromImage(image));
        }
    } else if (!format.isEmpty()) {
        const QImage image = readNamed(bytes);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace

std::shared_ptr<TrayPlugin> TrayPlugin::install(engine::ChannelMessenger& messenger) {
    std::shared_ptr<TrayPlugin> plugin(new TrayPlugin(messenger));
    messenger.setNativeHandler(kChannel, plugin);
    return plugin;
}

// context_ is the receiver of the signal connections. Their lambdas capture `this`, and Qt drops
// the connections when context_ is destroyed.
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
    // QMenu and QSystemTrayIcon need the widgets application; the cast also gives null when there
    // is no application or only a QCoreApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        reply(engine::MethodResult::error("unavailable", "the tray needs a QApplication"));
        return;
    }
    if (method == "show") {
        try {
            // show() finishes before reply is called, so if it throws, the reply in the handler
            // below is the only one.
            reply(show(arguments));
        } catch (const BadArguments& e) {
            reply(engine::MethodResult::error("bad_arguments", std::string("show: ") + e.what()));
        }
        return;
    }
    if (method == "hide") {
        // The icon and its menu are kept, and a later "show" updates the same icon.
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
    // Null for a missing file, an unknown format or an icon file with bitmap pictures; Qt's own
    // loading then gets its turn.
    QIcon image = namedIcon(qtext(*path));
    if (image.isNull())
        image = QIcon(qtext(*path));
    if (!QFileInfo::exists(qtext(*path)) || image.isNull()) {
        return engine::MethodResult::error("icon_unavailable", "cannot load the icon " + *path);
    }

    auto menu = std::make_unique<QMenu>();
    for (const Json& item : *items) {
        // Separators need an id too, although it is not used for them.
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
        // A "checked" on a plain action is ignored.
        bool checked = checkbox && base::getBool(item, "checked").value_or(false);
        action->setCheckable(checkbox);
        action->setChecked(checked);
        int64_t itemId = *id;
        // `triggered` comes from a user's choice and not from setChecked(), so restoring the mark
        // does not run this again. For an entry sent as checked, the click clears the mark, the
        // handler sets it again and the app gets the id.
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

    // Created and connected once; connecting on each "show" would report every click several
    // times.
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
    // The icon does not own its menu, so it is pointed at the new one before the old one is given
    // up.
    icon_->setContextMenu(menu.get());
    if (menu_) {
        // Deleted from the event loop, since the old menu may still be open or in the middle of
        // delivering a signal. Plain assignment to menu_ would delete it at once.
        menu_.release()->deleteLater();
    }
    menu_ = std::move(menu);
    icon_->show();
    // Without a tray host the answer is false, even though the icon object was told to show.
    return engine::MethodResult::success(QSystemTrayIcon::isSystemTrayAvailable() &&
                                         icon_->isVisible());
}

}  // namespace platform
