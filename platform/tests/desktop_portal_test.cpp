// The portal's file chooser against a double on a private bus, on a real Qt loop.

#include "platform/posix/desktop_portal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <chrono>

#include "base/qt_executor.h"
#include "platform/tests/portal_double.h"
#include "platform/tests/private_bus.h"

namespace platform {
namespace {

using testing::PortalAnswer;
using testing::PortalDouble;
using testing::PrivateBus;

// GoogleTest builds a new fixture for each test, so a portal double and its requests stay on that
// test's own bus. Every test awaits its dialog through `run`, as the answer comes over D-Bus while
// the Qt loop turns.
class DesktopPortalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureCoreApplication(); }

    // Runs the Qt loop until the task is done (bounded, so a lost answer fails the test).
    template <class T>
    T run(base::Task<T> task) {
        // A steady clock keeps the ten-second bound true even if the system time is changed during
        // the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Blocking here would hold up the very loop that carries the answer, so events are
        // processed in short turns, and between them both the task and the deadline are looked at
        // again.
        while (!task.done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // An unfinished task has no result to take. The plain runtime_error does not match an
        // EXPECT_THROW for FileDialogError, so a timeout is not mistaken for a failed dialog.
        if (!task.done())
            throw std::runtime_error("no answer from the file chooser");
        // A task that failed throws its exception from `result()`, which is what the EXPECT_THROW
        // tests around `run` rely on.
        return std::move(task).result();
    }

    // The MIME types of a filters option, a(sa(us)).
    static QStringList filterTypes(const QVariant& filters) {
        QStringList types;
        // QtDBus hands over a nested type it has no C++ type for as a QDBusArgument, a cursor that
        // is read strictly in signature order. Each filter is a structure of a name and an array
        // of (kind, pattern) pairs.
        const QDBusArgument arg = filters.value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString name;
            arg.beginStructure();
            // The name is not used, but it has to be read to bring the cursor to the array behind
            // it.
            arg >> name;
            arg.beginArray();
            while (!arg.atEnd()) {
                uint kind = 0;
                QString pattern;
                arg.beginStructure();
                // The kind is read to get past it. Each pattern joins the list whatever its kind.
                arg >> kind >> pattern;
                arg.endStructure();
                types << pattern;
            }
            // Each level has to be closed before the next filter in the outer array can be opened.
            arg.endArray();
            arg.endStructure();
        }
        arg.endArray();
        return types;
    }

    base::QtExecutor executor_;
    PrivateBus bus_;
};

TEST_F(DesktopPortalTest, PickingAnImageGivesItsLocalPath) {
    PortalDouble portal(bus_.address());
    portal.answerWith({0, {QStringLiteral("file:///tmp/my%20codes/qr%E2%9C%93.png")}});
    DesktopPortalFileDialogs dialogs(bus_.address());

    // The URI comes back as a decoded path: %20 turns into a space and the bytes E2 9C 93 into
    // U+2713.
    EXPECT_EQ(run(dialogs.pickImage()), std::optional<std::string>("/tmp/my codes/qr\u2713.png"));
    const auto requests = portal.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, QStringLiteral("OpenFile"));
    // A missing option would give an invalid QVariant, which is not equal to QVariant(false), so
    // the option has to be sent explicitly.
    EXPECT_EQ(requests[0].options.value("multiple"), QVariant(false));
    EXPECT_EQ(requests[0].options.value("modal"), QVariant(true));
    EXPECT_TRUE(filterTypes(requests[0].options.value("filters")).contains("image/png"));
}

TEST_F(DesktopPortalTest, SavingAsksWithTheNameAndFolder) {
    PortalDouble portal(bus_.address());
    portal.answerWith({0, {QStringLiteral("file:///home/me/Downloads/qr.png")}});
    DesktopPortalFileDialogs dialogs(bus_.address());

    // Unlike `pickImage`, which gives a path, the save location is returned as the URI the portal
    // answered.
    EXPECT_EQ(run(dialogs.chooseSaveLocation("qr.png", "/home/me/Downloads")),
              std::optional<std::string>("file:///home/me/Downloads/qr.png"));
    const auto requests = portal.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, QStringLiteral("SaveFile"));
    EXPECT_EQ(requests[0].options.value("current_name"), QVariant(QStringLiteral("qr.png")));
    // The folder travels as bytes, not as a string. Its 18 characters and the closing NUL make 19;
    // the explicit length keeps the NUL, which the pointer-only constructor would leave out.
    EXPECT_EQ(requests[0].options.value("current_folder").toByteArray(),
              QByteArray("/home/me/Downloads", 19));  // with its NUL
}

TEST_F(DesktopPortalTest, CancelledAndFailedDialogs) {
    PortalDouble portal(bus_.address());
    DesktopPortalFileDialogs dialogs(bus_.address());

    portal.answerWith({1, {}});
    EXPECT_EQ(run(dialogs.pickImage()), std::nullopt);
    // The answer stays set until it is replaced, so the one cancelled response serves both
    // dialogs. An empty folder is accepted too.
    EXPECT_EQ(run(dialogs.chooseSaveLocation("a.png", "")), std::nullopt);

    // Response 1 is the user's choice and gives no value, while 2 is a failure and has to throw.
    portal.answerWith({2, {}});
    EXPECT_THROW(run(dialogs.chooseSaveLocation("a.png", "")), FileDialogError);

    // A chosen image that is no local file cannot be read.
    portal.answerWith({0, {QStringLiteral("sftp://host/a.png")}});
    EXPECT_THROW(run(dialogs.pickImage()), FileDialogError);

    // A portal without a file chooser is as good as none.
    portal.answerWith({0, {}, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")});
    // Here the call itself gets a D-Bus error instead of a response, which selects the other
    // exception type.
    EXPECT_THROW(run(dialogs.pickImage()), FileDialogUnavailable);
}

TEST_F(DesktopPortalTest, WithoutAPortalTheDialogsAreUnavailable) {
    DesktopPortalFileDialogs dialogs(bus_.address());
    try {
        // A try block rather than EXPECT_THROW, because the message is checked as well as the
        // type.
        run(dialogs.pickImage());
        FAIL() << "picked without a portal";
    } catch (const FileDialogUnavailable& e) {
        EXPECT_STREQ(e.what(), "no file chooser is available: the desktop portal is not running");
    }
    // Construction has to succeed even with an address nobody serves; the failure comes out of the
    // first dialog call.
    DesktopPortalFileDialogs unreachable("unix:path=/nonexistent/velquin-bus");
    EXPECT_THROW(run(unreachable.chooseSaveLocation("a.png", "/tmp")), FileDialogUnavailable);
}

TEST(FileUriTest, PathsAndUris) {
    // Slashes stay as they are, the two UTF-8 bytes of the accented letter are escaped one by one,
    // and # becomes %23 because a bare one would start a fragment.
    EXPECT_EQ(fileUriFromPath("/a b/c\u00e9#1.png"), "file:///a%20b/c%C3%A9%231.png");
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    };
    // An empty host and localhost both mean this machine, and the scheme matches in either case.
    // Cut or non-hex escapes, a query, another host and an encoded NUL, which would end the path
    // early in C calls, give no path.
    const Case cases[] = {
        {"file:///a%20b/c%C3%A9%231.png", "/a b/c\u00e9#1.png"},
        {"FILE:///x", "/x"},
        {"file://localhost/x", "/x"},
        {"file:/x", "/x"},
        {"file://server/x", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file:///a?b", std::nullopt},
        {"https://x/a.png", std::nullopt},
        {"file:", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathFromFileUri(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace platform
