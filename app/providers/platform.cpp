/*
 * Wires the service connection together as providers. The home folder and the secure storage feed
 * the service client, and the client feeds the configured flag and the login store. The
 * installation identity is read by a detached task that settles its resolver, and the sign-in
 * fields are derived from that identity once it is there.
 */
#include "app/providers/platform.h"

#include "app/common/net/http_client.h"
#include "app/state.h"

namespace velquin {
namespace {

base::Task<void> loadInstallation(std::shared_ptr<platform::SecureStorage> storage,
                                  reactive::AsyncResolver<PlatformInstallation> resolver) {
    std::exception_ptr error;
    try {
        // The store works on a plain reference; the shared pointer in this coroutine's frame keeps
        // the storage alive while load() waits.
        PlatformInstallationStore store(*storage, readDesktopDeviceFingerprint);
        resolver.resolve(co_await store.load());
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // Success has returned above, so just failures arrive here. The task runs detached, and the
    // resolver is the way its error reaches those who watch.
    resolver.reject(error);
}

std::string runningAppVersion() {
    // A std::logic_error from the global state becomes an empty version, so the device profile can
    // still be read.
    try {
        return globalState().packageInfo().version.toStdString();
    } catch (const std::logic_error&) {
        return "";
    }
}

}  // namespace

const reactive::StateProvider<std::filesystem::path> platformHomeDirProvider(
    "platformHomeDirProvider", std::filesystem::path());

const reactive::Provider<std::shared_ptr<platform::SecureStorage>> platformStorageProvider(
    "platformStorageProvider",
    [](reactive::Ref&) -> std::shared_ptr<platform::SecureStorage> {
        return platform::makeKeychainSecureStorage("Velquin VPN");
    },
    reactive::Lifetime::keepAlive);

const reactive::Provider<std::shared_ptr<PlatformService>> platformApiProvider(
    "platformApiProvider",
    [](reactive::Ref& ref) {
        const std::filesystem::path home = ref.watch(platformHomeDirProvider);
        std::shared_ptr<platform::SecureStorage> storage = ref.watch(platformStorageProvider);
        // Service calls always go direct and refuse certificates that fail validation.
        auto service =
            std::make_shared<PlatformService>(nullptr, home / "platform-discovery", *storage,
                                              net::makeCurlHttpClient(), net::makeCurlHttpClient());
        // The service was built from a plain reference to the storage, so the callback holds both
        // pointers and the storage outlasts close().
        ref.onDispose([service, storage] { service->close(); });
        return service;
    },
    reactive::Lifetime::keepAlive);

const reactive::Provider<bool> platformConfiguredProvider(
    "platformConfiguredProvider",
    [](reactive::Ref& ref) { return ref.watch(platformApiProvider)->api().configured(); },
    reactive::Lifetime::keepAlive);

const reactive::AsyncProvider<PlatformInstallation> platformInstallationProvider(
    "platformInstallationProvider",
    [](reactive::Ref& ref, reactive::AsyncResolver<PlatformInstallation> resolver) {
        // Watching the storage loads the identity again when the storage is replaced.
        loadInstallation(ref.watch(platformStorageProvider), std::move(resolver)).detach();
    },
    reactive::Lifetime::keepAlive);

const reactive::AsyncProvider<base::Json> platformInstallationFieldsProvider(
    "platformInstallationFieldsProvider",
    [](reactive::Ref& ref, reactive::AsyncResolver<base::Json> resolver) {
        const auto& installation = ref.watch(platformInstallationProvider);
        // The identity's three states are passed on: its error rejects with the same error, no
        // data leaves the resolver unsettled, and data resolves it.
        if (installation.hasError()) {
            resolver.reject(installation.errorOrNull());
            return;
        }
        if (!installation.hasData())
            return;  // loading until the identity is there
        resolver.resolve(platformInstallationFields(
            installation.requireValue(), readPlatformDeviceProfile(runningAppVersion())));
    },
    reactive::Lifetime::keepAlive);

const reactive::Provider<std::shared_ptr<PlatformLoginStore>> platformLoginStoreProvider(
    "platformLoginStoreProvider",
    [](reactive::Ref& ref) {
        // Storage and service are both watched, so replacing either one makes a new login store.
        auto storage = ref.watch(platformStorageProvider);
        const auto& service = ref.watch(platformApiProvider);
        return PlatformLoginStore::forApi(storage, service->api());
    },
    reactive::Lifetime::keepAlive);

}  // namespace velquin
