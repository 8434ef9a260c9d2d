#pragma once
// State-container providers of the service connection; all kept alive for the whole run.

#include <filesystem>
#include <memory>

#include "app/common/platform_installation.h"
#include "app/common/platform_login_store.h"
#include "app/common/platform_service.h"
#include "platform/secure_storage.h"
#include "reactive/reactive.h"

namespace velquin {

// The app's home folder (AppPath.homeDirPath), set at start-up; discovery caches under it.
extern const reactive::StateProvider<std::filesystem::path> platformHomeDirProvider;
// The platform's secure key-value storage (tests override it with an in-memory one).
extern const reactive::Provider<std::shared_ptr<platform::SecureStorage>> platformStorageProvider;
// The service client over the global platform configuration; closed when disposed.
extern const reactive::Provider<std::shared_ptr<PlatformService>> platformApiProvider;
extern const reactive::Provider<bool> platformConfiguredProvider;
// The installation identity, loaded from secure storage once (made on first run).
extern const reactive::AsyncProvider<PlatformInstallation> platformInstallationProvider;
// The installation fields that every sign-in request carries.
extern const reactive::AsyncProvider<base::Json> platformInstallationFieldsProvider;
// The saved sign-ins over the platform's storage and the service's API.
extern const reactive::Provider<std::shared_ptr<PlatformLoginStore>> platformLoginStoreProvider;

}  // namespace velquin
