#include "app/providers/platform.h"

#include "app/common/net/http_client.h"

namespace velquin {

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
        ref.onDispose([service, storage] { service->close(); });
        return service;
    },
    reactive::Lifetime::keepAlive);

const reactive::Provider<bool> platformConfiguredProvider(
    "platformConfiguredProvider",
    [](reactive::Ref& ref) { return ref.watch(platformApiProvider)->api().configured(); },
    reactive::Lifetime::keepAlive);

}  // namespace velquin
