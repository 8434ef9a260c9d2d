// The keychain store where no Secret Service can answer, on a real Qt loop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <string>

#include "base/qt_executor.h"
#include "platform/secure_storage.h"
#include "platform/tests/private_bus.h"

namespace platform {
namespace {

class KeychainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::ensureCoreApplication();
        ::unsetenv("DISPLAY");  // no D-Bus autolaunch through X11
    }

    template <class T>
    T run(base::Task<T> task) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!task.done())
            throw std::runtime_error("no answer from the keychain");
        return std::move(task).result();
    }

    // Every operation fails with the text that says what is missing and what to do.
    void expectUnavailable(SecureStorage& storage) {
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
    auto storage = makeKeychainSecureStorage("Velquin VPN test");
    SCOPED_TRACE("a bus without a Secret Service");
    expectUnavailable(*storage);
}

}  // namespace
}  // namespace platform
