// The tray half against a fake StatusNotifierWatcher on a private session bus: the icon
// registers, activating it and choosing an entry of the exported menu reach the app side.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <QtEndian>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/plugins/tests/desktop_session.h"
#include "platform/plugins/tray_plugin.h"

namespace platform {
namespace {

using base::Json;
using testing::desktopApp;
using testing::pumpUntil;

// The bus name a status item looks for when it wants to register. FakeWatcher has to own it on the
// private session bus before the first icon is shown.
const char* kWatcherService = "org.kde.StatusNotifierWatcher";

// A PNG file of one colour, written without Qt's image writer, which loads every image
// plug-in to find the one that writes PNG.
QByteArray pngOf(int side, QRgb colour) {
    // PNG's CRC-32, one bit at a time. `0u - (c & 1u)` is all ones when the low bit is set and
    // zero otherwise, so the polynomial is mixed in only for a set bit, without a branch.
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xffffffffu;
        for (const char b : bytes) {
            c ^= quint8(b);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // Builds one chunk: big-endian length, type, data, checksum. The length counts the data alone,
    // while the checksum covers type and data. IEND with no data therefore comes out as 12 bytes:
    // a zero length, the four letters and their checksum.
    const auto chunk = [&](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type) + data;
        QByteArray sum(4, '\0');
        qToBigEndian<quint32>(crc(body), sum.data());
        return out + body + sum;
    };
    // The last three bytes stay zero, which selects the standard compression and filter methods
    // and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(side), header.data());
    qToBigEndian<quint32>(quint32(side), header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA
    // Uncompressed scan lines, each a filter byte followed by four bytes per pixel: for a side of
    // 16 that is 65 bytes a row and 1040 in all.
    QByteArray rows;
    for (int y = 0; y < side; ++y) {
        rows += '\0';  // no filter
        for (int x = 0; x < side; ++x) {
            rows += char(qRed(colour));
            rows += char(qGreen(colour));
            rows += char(qBlue(colour));
            rows += char(qAlpha(colour));
        }
    }
    // qCompress puts the length before the zlib stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", qCompress(rows).mid(4)) + chunk("IEND", {});
}

// Answers on its own thread: Qt asks it synchronously from the UI thread.
class FakeWatcher final : public QDBusVirtualObject {
public:
    // Must describe the same members that handleMessage answers, since a virtual object has no
    // meta-object from which QtDBus could derive them.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
            "direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
            "direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }

    // Returning true claims the message, so the replies are sent by hand here; false leaves it to
    // QtDBus to answer the caller with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            // Get carries the interface and then the property name. GetAll carries only the
            // interface, so `name` is empty there and is not used.
            QString name = message.arguments().value(1).toString();
            if (member == QLatin1String("Get")) {
                // Get has to answer with a D-Bus variant, hence the QDBusVariant wrapper. The map
                // that GetAll sends wraps each of its values itself.
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(property(name)))));
            } else if (member == QLatin1String("GetAll")) {
                QVariantMap all;
                for (const char* p : {"RegisteredStatusNotifierItems",
                                      "IsStatusNotifierHostRegistered", "ProtocolVersion"}) {
                    all.insert(QLatin1String(p), property(QLatin1String(p)));
                }
                connection.send(message.createReply(all));
            }
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem")) {
            QString service = message.arguments().value(0).toString();
            // An item may register with an object path in place of a bus name. The sender's unique
            // name is then stored instead: "/StatusNotifierItem" sent by ":1.7" is kept as ":1.7",
            // which callItem can use as a destination.
            if (service.startsWith(QLatin1Char('/'))) {
                service = message.service();
            }
            {
                // The item is stored before the reply goes out, so a registration that has been
                // answered is already visible in items(). The lock is released before sending.
                std::lock_guard lock(mutex_);
                items_.push_back(service);
            }
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    // Returns a copy, because the test's thread polls this while the watcher's thread may be
    // appending.
    std::vector<QString> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    QVariant property(const QString& name) const {
        // Says that a host is present although nothing draws the items. "show" answers true only
        // when the system tray counts as available, and a tray client reads that from this
        // property.
        if (name == QLatin1String("IsStatusNotifierHostRegistered")) {
            return true;
        }
        if (name == QLatin1String("ProtocolVersion")) {
            return 0;
        }
        // Reached for the item list. The mutex is not recursive, so callers must not hold it when
        // they ask for a property.
        std::lock_guard lock(mutex_);
        QStringList list;
        for (const auto& i : items_) {
            list << i;
        }
        return list;
    }

    // Guards items_, which the watcher's thread writes and the test's thread reads.
    mutable std::mutex mutex_;
    std::vector<QString> items_;
};

// Plays the app side of the "tray" channel. Each test gets its own messenger, channel, plugin and
// icon file, while the application, the bus and the watcher are shared by the suite. Requests go
// out through call(); what the plugin sends back lands in `received`; callItem() acts as the
// desktop and talks to the exported item over D-Bus. Waiting is done by pumping the event loop,
// since the plugin and its icon live on the test's own thread.
class TrayPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desktopApp({.sessionBus = true});
        // The watcher has to be there before the first tray icon asks for it.
        thread_ = new QThread();
        thread_->start();
        anchor_ = new QObject();
        anchor_->moveToThread(thread_);
        // Runs the lambda on thread_, so the watcher is created there and handles its messages
        // there. The blocking connection returns only once the name is registered, which also
        // makes watcher_ readable from here. It would deadlock if anchor_ still belonged to the
        // calling thread.
        QMetaObject::invokeMethod(
            anchor_,
            [] {
                auto bus = QDBusConnection::connectToBus(
                    QString::fromStdString(testing::sessionBusAddress()), "watcher");
                watcher_ = new FakeWatcher();
                // The object goes up before the name is claimed, so a client that sees the name
                // also finds the object.
                bus.registerVirtualObject("/StatusNotifierWatcher", watcher_);
                bus.registerService(kWatcherService);
            },
            Qt::BlockingQueuedConnection);
    }

    void SetUp() override {
        plugin = TrayPlugin::install(messenger);
        channel.setMethodCallHandler(
            [this](const std::string& method, const Json& args) -> base::Task<Json> {
                received.push_back({method, args});
                co_return nullptr;
            });
        QFile icon(QString::fromStdString(iconPath.string()));
        // A fatal failure in SetUp keeps the test body from running without its icon.
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write(pngOf(16, QColor(Qt::darkCyan).rgba()));
    }

    // For calls expected to succeed: result() throws when the plugin answered with an error, so
    // the error tests use channel.invokeMethod themselves.
    Json call(const std::string& method, Json args = nullptr) {
        auto task = channel.invokeMethod(method, std::move(args));
        EXPECT_TRUE(pumpUntil([&] { return task.done(); }));
        return task.result();
    }
    // Null `args` matches on the method name alone. The search covers everything recorded so far,
    // so clear `received` before waiting for a repeat of an earlier call.
    bool received_(const std::string& method, const Json& args = nullptr) {
        return pumpUntil([&] {
            for (const auto& [m, a] : received) {
                if (m == method && (args.is_null() || a == args)) {
                    return true;
                }
            }
            return false;
        });
    }
    Json spec(Json menu) {
        return {{"id", "velquin"},
                {"icon",
                 {{"isTemplate", false},
                  {"size", 16},
                  {"position", "leading"},
                  {"path", iconPath.string()}}},
                {"toolTip", "Velquin VPN"},
                {"title", ""},
                {"menu", std::move(menu)}};
    }
    // Calls a method of the registered item (or its menu) over the test's own connection.
    QDBusMessage callItem(const QString& path, const QString& interface, const QString& member,
                          const QVariantList& args) {
        // Same connection name as in SetUpTestSuite, so this picks up that connection.
        auto bus = QDBusConnection::connectToBus(
            QString::fromStdString(testing::sessionBusAddress()), "watcher");
        // The watcher's list only grows, so front() is the earliest registration in this process.
        auto message =
            QDBusMessage::createMethodCall(watcher_->items().front(), path, interface, member);
        message.setArguments(args);
        // The call must not block: the item is in this process and is served by the thread that is
        // waiting here, so the loop has to keep running until the reply arrives.
        QDBusPendingCall pending = bus.asyncCall(message);
        EXPECT_TRUE(pumpUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    // The exported menu's id of the entry whose label begins with `label`.
    int exportedId(const QString& label) {
        // The export numbers its entries independently of the ids in the spec, so the numbers 0 to
        // 199 are asked for in one call and the label picks the entry.
        QList<int> ids;
        for (int i = 0; i < 200; ++i) {
            ids << i;
        }
        QDBusMessage reply = callItem("/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties",
                                      {QVariant::fromValue(ids), QStringList{"label"}});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return -1;
        }
        // Const on purpose: it selects the reading overloads of beginStructure() and
        // endStructure(), where a non-const argument would pick the writing ones.
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        int found = -1;
        arg.beginArray();
        // The reply is an array of structures, each an id and its property map. If several labels
        // match, the last one wins; with no match the result stays -1.
        while (!arg.atEnd()) {
            int id = 0;
            QVariantMap props;
            arg.beginStructure();
            arg >> id >> props;
            arg.endStructure();
            if (props.value("label").toString().startsWith(label)) {
                found = id;
            }
        }
        arg.endArray();
        return found;
    }

    // Live for the whole process, as the bus connection does.
    static inline QThread* thread_ = nullptr;
    static inline QObject* anchor_ = nullptr;
    static inline FakeWatcher* watcher_ = nullptr;
    base::QtExecutor executor;
    engine::ChannelMessenger messenger;
    // Declared after `messenger`, which it is built on; likewise iconPath below needs `dir` to
    // exist first.
    engine::MethodChannel channel{"tray", messenger};
    std::shared_ptr<TrayPlugin> plugin;
    std::vector<std::pair<std::string, Json>> received;
    base::ScopedTempDir dir{"velquin-tray"};
    std::filesystem::path iconPath = dir / "icon.png";
};

// Follows one icon through its life: shown, activated, an entry chosen, its menu replaced, hidden.
TEST_F(TrayPluginTest, TheIconRegistersAndReportsActivationAndMenuChoices) {
    Json menu =
        Json::array({{{"id", 1024}, {"type", "action"}, {"label", "Show"}, {"enabled", true}},
                     {{"id", 1025}, {"type", "separator"}},
                     {{"id", 1026},
                      {"type", "checkbox"},
                      {"label", "Rule"},
                      {"enabled", true},
                      {"checked", true}},
                     {{"id", 1027},
                      {"type", "action"},
                      {"label", "Exit"},
                      {"detail", "Ctrl+Q"},
                      {"enabled", true}}});
    EXPECT_EQ(call("show", spec(menu)), Json(true));
    ASSERT_TRUE(pumpUntil([&] { return !watcher_->items().empty(); }));
    EXPECT_EQ(plugin->icon()->toolTip(), "Velquin VPN");
    // The separator counts as an action, so the checkbox is at index 2 and "Exit" at index 3.
    ASSERT_EQ(plugin->menu()->actions().size(), 4);
    EXPECT_TRUE(plugin->menu()->actions()[2]->isChecked());
    EXPECT_EQ(plugin->menu()->actions()[3]->text(), "Exit\tCtrl+Q");

    callItem("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_TRUE(received_("onIconActivated"));

    int exit = exportedId("Exit");
    // Rejects -1, which means not found, and 0, which is the root of the exported menu.
    ASSERT_GT(exit, 0);
    callItem("/MenuBar", "com.canonical.dbusmenu", "Event",
             {exit, QString("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
    // The event named the exported id, yet the app must receive the id from its own spec.
    EXPECT_TRUE(received_("onMenuItemSelected", {{"id", 1027}}));

    // A new menu replaces the old one in the export too.
    received.clear();
    Json next =
        Json::array({{{"id", 1024}, {"type", "action"}, {"label", "Quit now"}, {"enabled", true}}});
    EXPECT_EQ(call("show", spec(next)), Json(true));
    // Polled, because the export may follow the new menu only after the call has been answered.
    ASSERT_TRUE(pumpUntil([&] { return exportedId("Quit now") > 0; }));
    callItem("/MenuBar", "com.canonical.dbusmenu", "Event",
             {exportedId("Quit now"), QString("clicked"),
              QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
    EXPECT_TRUE(received_("onMenuItemSelected", {{"id", 1024}}));

    EXPECT_EQ(call("hide"), Json(nullptr));
    EXPECT_FALSE(plugin->icon()->isVisible());
    // With the icon hidden the plugin opens nothing, but it still answers with success.
    EXPECT_EQ(call("openMenu"), Json(nullptr));
}

// An icon file (as the app's tray icons are) of PNG pictures, one per side.
QByteArray iconFile(const std::vector<int>& sides) {
    // A 6-byte header and one 16-byte entry per picture, so three pictures start at byte 54. The
    // first two bytes remain zero, and the type written next is 1, for an icon.
    QByteArray header(6 + 16 * int(sides.size()), '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    qToLittleEndian<quint16>(1, h + 2);
    qToLittleEndian<quint16>(quint16(sides.size()), h + 4);
    QByteArray pictures;
    for (size_t i = 0; i < sides.size(); ++i) {
        const QByteArray png = pngOf(sides[i], QColor(Qt::darkCyan).rgba());
        uchar* entry = h + 6 + 16 * i;
        // Width and height have one byte each, so a side of 256 would be stored as 0, the format's
        // way of writing 256.
        entry[0] = uchar(sides[i]);
        entry[1] = uchar(sides[i]);
        qToLittleEndian<quint16>(1, entry + 4);
        qToLittleEndian<quint16>(32, entry + 6);
        qToLittleEndian<quint32>(quint32(png.size()), entry + 8);
        // Offsets count from the start of the file and must be taken before this picture is
        // appended: the first is 54, the second 54 plus the first picture's length.
        qToLittleEndian<quint32>(quint32(header.size() + pictures.size()), entry + 12);
        pictures += png;
    }
    return header + pictures;
}

TEST_F(TrayPluginTest, AnIconFileOfPngPicturesShowsEachWithoutLoadingTheImagePlugIns) {
    const std::filesystem::path ico = dir / "status.ico";
    QFile file(QString::fromStdString(ico.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(iconFile({16, 24, 32}));
    // Closing flushes the data, so the plugin reads a complete file.
    file.close();
    Json args = spec(Json::array());
    args["icon"]["path"] = ico.string();
    EXPECT_EQ(call("show", args), Json(true));
    const QList<QSize> sizes = plugin->icon()->icon().availableSizes();
    EXPECT_EQ(sizes.size(), 3);
    for (int side : {16, 24, 32})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    EXPECT_EQ(plugin->icon()->icon().pixmap(QSize(24, 24)).toImage().pixel(3, 3),
              QColor(Qt::darkCyan).rgb());
    // Qt's own icon loading maps every installed image plug-in, for the rest of the run.
    std::ifstream maps("/proc/self/maps");
    // This looks at the whole process, so anything run earlier in it that loaded an image plug-in
    // would fail the check too. That is why the test icons come from pngOf().
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_EQ(mapped.find("imageformats/"), std::string::npos);
}

TEST_F(TrayPluginTest, AMissingIconFileOrAMalformedMenuIsAnError) {
    // The empty menu is valid, so the request gets past the argument checks and fails on the icon
    // itself.
    Json bad = spec(Json::array());
    bad["icon"]["path"] = "/nonexistent/icon.ico";
    auto missing = channel.invokeMethod("show", bad);
    ASSERT_TRUE(pumpUntil([&] { return missing.done(); }));
    EXPECT_THROW(missing.result(), engine::PlatformException);

    // Here the icon is good and the id is a string where an integer is required, so the menu check
    // is what fails.
    auto malformed =
        channel.invokeMethod("show", spec(Json::array({{{"id", "x"}, {"type", "action"}}})));
    ASSERT_TRUE(pumpUntil([&] { return malformed.done(); }));
    try {
        malformed.result();
        FAIL() << "no error";
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "bad_arguments");
    }
}

}  // namespace
}  // namespace platform
