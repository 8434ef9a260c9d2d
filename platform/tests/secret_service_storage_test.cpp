// The keychain store on a real Qt loop: against a real gnome-keyring-daemon on a private bus,
// and where no Secret Service can answer.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "base/qt_executor.h"
#include "base/spawn.h"
#include "platform/secure_storage.h"
#include "platform/tests/private_bus.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

// Looks for an executable the way a shell would, so that tests can be skipped where a tool is not
// installed. Empty entries of PATH are passed over, and an unset PATH finds nothing.
bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A child process with stdin from `input` and its notes dropped; ended with the test.
pid_t spawn(const std::vector<std::string>& argv, const std::string& input,
            const std::string& stdoutFile = "") {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("cannot make a pipe");
    // Read before the fork: in the child, getpid would give the child's own id.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!base::tieToParent(parent))
            _exit(127);
        dup2(fds[0], STDIN_FILENO);
        const int out = stdoutFile.empty()
                            ? open("/dev/null", O_WRONLY)
                            : open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit leaves out the exit handlers and the buffered
        // output that the child inherited from the test process.
        _exit(127);
    }
    close(fds[0]);
    // Recorded without stopping, so the caller still gets the pid and can end the child.
    if (!input.empty() && write(fds[1], input.data(), input.size()) < 0)
        ADD_FAILURE() << "cannot write to " << argv[0];
    close(fds[1]);
    return pid;
}

void end(pid_t pid) {
    // The pid fields start at -1, and kill with -1 would signal every process this user may
    // signal. The wait reaps the child, so it is gone before its folder is deleted.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// Drives the Qt loop from the test until the task is done, so that a plain test body can use
// asynchronous storage calls. A task that is not done after twenty seconds throws instead of
// hanging the test. The error tests rely on the exception of a failed operation coming out of this
// call.
template <class T>
T run(base::Task<T> task) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!task.done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!task.done())
        throw std::runtime_error("no answer from the keychain");
    return std::move(task).result();
}

// Waits (on the real clock: another process gets ready) until `ready` holds.
bool waitFor(const std::function<bool()>& ready) {
    // The limit is checked between attempts, so a slow call of ready can run past it. A timeout
    // gives false, and the caller decides whether that is fatal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return false;
}

class KeychainTest : public ::testing::Test {
protected:
    // KeyringTest inherits this, so it runs once for each of the two suites and must bear being
    // repeated.
    static void SetUpTestSuite() {
        testing::ensureCoreApplication();
        ::unsetenv("DISPLAY");  // no D-Bus autolaunch through X11
    }

    // Every operation fails with the text that says what is missing and what to do.
    void expectUnavailable(SecureStorage& storage) {
        // The exact text is compared because it is what the user is told. An exception of another
        // type leaves the lambda and fails the test.
        auto expect = [](auto&& call) {
            try {
                call();
                ADD_FAILURE() << "the operation succeeded";
            } catch (const SecureStorageUnavailable& e) {
                EXPECT_STREQ(e.what(), "no Secret Service on the session bus: start a keyring");
            }
        };
        expect([&] { run(storage.read("k")); });
        expect([&] { run(storage.write("k", "v")); });
        expect([&] { run(storage.remove("k")); });
    }

    // Made with each fixture object, thus after SetUpTestSuite has made the application, and
    // destroyed after TearDown.
    base::QtExecutor executor_;
};

TEST_F(KeychainTest, WithoutASessionBusOrASecretServiceOnItTheErrorSaysSo) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velquin-bus", 1);
    {
        auto storage = makeKeychainSecureStorage("Velquin VPN test");
        SCOPED_TRACE("no session bus");
        expectUnavailable(*storage);
    }
    // A bus on which nothing owns the Secret Service's name or can be started for it.
    testing::PrivateBus bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    // A new storage is made after the address has changed, so this case starts without a
    // connection from the first one.
    auto storage = makeKeychainSecureStorage("Velquin VPN test");
    SCOPED_TRACE("a bus without a Secret Service");
    expectUnavailable(*storage);
}

// A gnome-keyring-daemon with its own folder on a private bus, its login keyring (the
// default one) unlocked with an empty password.
class KeyringTest : public KeychainTest {
protected:
    // The order matters: the folders and the bus come first, then the environment that the daemon
    // inherits when it is spawned, then the wait for its name. TearDown runs even after a skip or
    // a failed assertion here, so it must cope with fields that were never set.
    void SetUp() override {
        if (!onPath("gnome-keyring-daemon") || !onPath("dbus-daemon"))
            GTEST_SKIP() << "gnome-keyring-daemon or dbus-daemon is not installed "
                            "(apt-get install gnome-keyring dbus)";
        char tmpl[] = "/tmp/velquin-keyring-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "data/keyrings");
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        // Names the login keyring as the default one, the collection in which the tests expect new
        // items to appear.
        std::ofstream(dir_ / "data/keyrings/default") << "login\n";
        bus_ = std::make_unique<testing::PrivateBus>();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        // The newline on its standard input is the empty password that --unlock reads.
        keyring_ = spawn(
            {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, "\n");
        // The test's own connection, apart from the one under test, so that items can be inspected
        // without going through the storage.
        watch_ = QDBusConnection::connectToBus(QString::fromStdString(bus_->address()),
                                               QStringLiteral("keyring-watch"));
        ASSERT_TRUE(watch_.isConnected());
        // The daemon claims its name some time after the fork, and calls made earlier would find
        // no Secret Service.
        ASSERT_TRUE(waitFor([&] {
            const QDBusReply<bool> owned = watch_.interface()->isServiceRegistered(kSecrets);
            return owned.isValid() && owned.value();
        })) << "gnome-keyring-daemon did not start";
        // QtDBus has to know these container types before callService can send them inside a
        // QVariant.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    }

    void TearDown() override {
        // The clients of the bus are ended before the bus itself, and the folder goes last because
        // the daemon and the monitor keep files in it.
        end(monitor_);
        end(keyring_);
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-watch"));
        bus_.reset();
        std::error_code ignored;
        if (!dir_.empty())
            fs::remove_all(dir_, ignored);
    }

    // Blocks until the reply comes. A failure is returned as an error message, not thrown, so
    // callers check the type of the reply.
    QDBusMessage callService(const QString& method, const QList<QVariant>& args) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(kSecrets, kServicePath, kServiceInterface, method);
        m.setArguments(args);
        return watch_.call(m);
    }

    // The items of the keyring whose attributes include these, locked or not.
    QList<QDBusObjectPath> itemsWith(const QMap<QString, QString>& attributes) {
        const QDBusMessage reply = callService("SearchItems", {QVariant::fromValue(attributes)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return {};
        auto paths = [&](int i) {
            return qdbus_cast<QList<QDBusObjectPath>>(
                reply.arguments().at(i).value<QDBusArgument>());
        };
        // SearchItems answers with two lists, the unlocked items and the locked ones.
        return paths(0) + paths(1);
    }

    QVariant property(const QDBusObjectPath& item, const char* name) {
        QDBusMessage m = QDBusMessage::createMethodCall(kSecrets, item.path(),
                                                        "org.freedesktop.DBus.Properties", "Get");
        m << QStringLiteral("org.freedesktop.Secret.Item") << QString::fromLatin1(name);
        const QDBusMessage reply = watch_.call(m);
        if (reply.arguments().isEmpty())
            return {};
        // Get wraps the value in a D-Bus variant, which has to be taken off to reach the value
        // itself.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // Records the bus from here on (dbus-monitor); false when it cannot.
    bool monitorBus() {
        if (!onPath("dbus-monitor"))
            return false;
        // Returns before the monitor is attached to the bus, so tests wait with monitorSees before
        // they count on the capture. The binary form keeps the message bytes as they were sent,
        // which lets captured() be searched for plain text.
        monitor_ = spawn({"dbus-monitor", "--address", bus_->address(), "--binary"}, "",
                         (dir_ / "bus.bin").string());
        return true;
    }
    std::string captured() const {
        // Reads the whole file anew each time, as the monitor keeps adding to it. A file that does
        // not exist yet gives an empty string.
        std::ifstream in(dir_ / "bus.bin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Until the monitor has seen a search for `key` through `storage`: it has seen what went
    // before.
    bool monitorSees(SecureStorage& storage, const std::string& key) {
        // The read is repeated because a search sent before the monitor was attached is never
        // captured. The key must be one not used before in the test, or an earlier message would
        // satisfy the check at once.
        return waitFor([&] {
            run(storage.read(key));
            return captured().find(key) != std::string::npos;
        });
    }

    void lockLogin() {
        const QList<QDBusObjectPath> login{
            QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))};
        const QDBusMessage reply = callService("Lock", {QVariant::fromValue(login)});
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    fs::path dir_;
    std::unique_ptr<testing::PrivateBus> bus_;
    // QDBusConnection has no default constructor, so this one is a placeholder until SetUp assigns
    // the real connection.
    QDBusConnection watch_{QString()};
    pid_t keyring_ = -1;
    pid_t monitor_ = -1;
};

TEST_F(KeyringTest, WritesReadsOverwritesAndRemovesInTheItemsQtKeychainKeeps) {
    auto storage = makeKeychainSecureStorage("Velquin VPN test");
    EXPECT_EQ(run(storage->read("session")), std::nullopt);
    run(storage->remove("session"));  // removing what is not there is no failure

    // The length is given because the first byte is zero: without it the string would end there
    // and be empty.
    const std::string binary("\x00\x01\xfe\xff text", 9);
    // The rows are written to the same key one after another, so each write after the first is an
    // overwrite. Sixteen bytes are a full AES block, which needs a whole block of padding on top,
    // and the empty value must come back as a value and not as a missing key.
    const struct {
        const char* name;
        std::string value;
    } values[] = {
        {"text", "eyJhbGciOi.token.value"},
        {"UTF-8", "пароль 密码"},
        {"bytes", binary},
        {"one block exactly", std::string(16, 'x')},
        {"long", std::string(5000, 'k')},
        {"empty", ""},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.name);
        run(storage->write("session", v.value));
        EXPECT_EQ(run(storage->read("session")), v.value);
    }
    // Overwritten in place: one item, as QtKeychain's libsecret backend leaves it.
    const QList<QDBusObjectPath> items =
        itemsWith({{"user", "session"}, {"server", "Velquin VPN test"}});
    // Fatal, because first() below needs an item.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(property(items.first(), "Label").toString(), "Velquin VPN test");
    const auto attributes = qdbus_cast<QMap<QString, QString>>(
        property(items.first(), "Attributes").value<QDBusArgument>());
    // The full set is compared, so an extra attribute fails as well as a missing one.
    const QMap<QString, QString> expected{{"user", "session"},
                                          {"server", "Velquin VPN test"},
                                          {"type", "plaintext"},
                                          {"xdg:schema", "org.qt.keychain"}};
    EXPECT_EQ(attributes, expected);
    EXPECT_TRUE(items.first().path().startsWith("/org/freedesktop/secrets/collection/login/"));

    // Keys and services are apart.
    auto other = makeKeychainSecureStorage("Another service");
    run(storage->write("device", "d-1"));
    run(other->write("session", "theirs"));
    // Still the empty value from the last row of the table: the other service's write under the
    // same key did not reach it.
    EXPECT_EQ(run(storage->read("session")), "");
    EXPECT_EQ(run(storage->read("device")), "d-1");
    EXPECT_EQ(run(other->read("session")), "theirs");

    run(storage->remove("session"));
    EXPECT_EQ(run(storage->read("session")), std::nullopt);
    // Asked over the watching connection, so this shows that the item is gone from the keyring and
    // not just hidden by the storage.
    EXPECT_TRUE(itemsWith({{"user", "session"}, {"server", "Velquin VPN test"}}).isEmpty());
    EXPECT_EQ(run(storage->read("device")), "d-1");
    EXPECT_EQ(run(other->read("session")), "theirs");
    run(storage->remove("session"));
}

TEST_F(KeyringTest, TheSecretNeverCrossesTheBusInTheClear) {
    if (!monitorBus())
        GTEST_SKIP() << "dbus-monitor is not installed";
    auto storage = makeKeychainSecureStorage("Velquin VPN test");
    // Without this wait the write could pass before the monitor is attached, and the search for
    // the secret would prove nothing.
    ASSERT_TRUE(monitorSees(*storage, "monitor-ready"));
    const std::string secret = "plain-secret-4f1c9e";
    run(storage->write("session", secret));
    EXPECT_EQ(run(storage->read("session")), secret);
    ASSERT_TRUE(monitorSees(*storage, "monitor-done"));
    const std::string bus = captured();
    // The algorithm's name shows that the capture holds the opening of the session, so finding no
    // secret below is not due to an empty file.
    EXPECT_NE(bus.find("dh-ietf1024-sha256-aes128-cbc-pkcs7"), std::string::npos);
    EXPECT_EQ(bus.find(secret), std::string::npos);
}

TEST_F(KeyringTest, ReadsAtOnceShareTheSessionBeingOpened) {
    if (!monitorBus())
        GTEST_SKIP() << "dbus-monitor is not installed";
    // Counts how often the method name occurs in the capture so far. Only the difference between
    // two counts is used, since the writer opens a session of its own.
    auto sessionsOpened = [&] {
        const std::string bus = captured();
        int n = 0;
        for (size_t at = bus.find("OpenSession"); at != std::string::npos;
             at = bus.find("OpenSession", at + 1))
            ++n;
        return n;
    };
    auto writer = makeKeychainSecureStorage("Velquin VPN test");
    run(writer->write("one", "1"));
    run(writer->write("two", "2"));
    ASSERT_TRUE(monitorSees(*writer, "monitor-ready"));
    const int before = sessionsOpened();

    // Its own connection, with no session yet.
    auto reader = makeKeychainSecureStorage("Velquin VPN test");
    // Both reads are made before either is waited for, so the second comes while the reader has no
    // finished session to use.
    base::Task<std::optional<std::string>> one = reader->read("one");
    base::Task<std::optional<std::string>> two = reader->read("two");
    EXPECT_EQ(run(std::move(one)), "1");
    EXPECT_EQ(run(std::move(two)), "2");
    ASSERT_TRUE(monitorSees(*reader, "monitor-done"));
    // The reads that monitorSees makes through the reader are included, so they too must use the
    // one session.
    EXPECT_EQ(sessionsOpened() - before, 1);
}

TEST_F(KeyringTest, ASessionOnTheKeyMadeAheadCarriesSecretsBothWays) {
    // Called before the storage is made, so that its session can use the key prepared here.
    prepareKeychainSecureStorage();
    auto storage = makeKeychainSecureStorage("Velquin VPN test");
    run(storage->write("ahead", "secret-1"));
    EXPECT_EQ(run(storage->read("ahead")), "secret-1");
    // Another store's session has a key of its own.
    auto other = makeKeychainSecureStorage("Velquin VPN test");
    // The value is written through one session and read through another, so what is stored cannot
    // depend on the key of the session that wrote it.
    EXPECT_EQ(run(other->read("ahead")), "secret-1");
}

TEST_F(KeyringTest, ALockedKeyringThatStaysLockedFailsInsteadOfLookingEmpty) {
    auto storage = makeKeychainSecureStorage("Velquin VPN test");
    run(storage->write("session", "s-1"));
    // The item is written while the keyring is still open, so the operations below meet an
    // existing but locked item.
    lockLogin();
    // The daemon's prompt cannot be shown here (no prompter on this bus): it ends dismissed.
    auto expectLocked = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "the operation succeeded";
        } catch (const SecureStorageUnavailable& e) {
            ADD_FAILURE() << "unavailable: " << e.what();
        } catch (const SecureStorageError& e) {
            EXPECT_STREQ(e.what(), "the keyring is locked: unlock it, then try again");
        }
    };
    expectLocked([&] { run(storage->read("session")); });
    expectLocked([&] { run(storage->write("session", "s-2")); });
    expectLocked([&] { run(storage->remove("session")); });
    // A key that is not there is still just not there.
    EXPECT_EQ(run(storage->read("nothing")), std::nullopt);
}

}  // namespace
}  // namespace platform
