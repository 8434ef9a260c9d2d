#include "app/main.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QLocale>
#include <QTextLayout>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "app/app_data.h"
#include "app/application.h"
#include "app/bootstrap.h"
#include "app/common/net/developer_trust.h"
#include "app/common/platform_config.h"
#include "app/common/platform_config_loader.h"
#include "app/common/preferences.h"
#include "app/common/request/request.h"
#include "app/common/shell/window.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/core/system_facade.h"
#include "app/database/database.h"
#include "app/database/rows.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/locale.h"
#include "app/pages/error.h"
#include "app/pages/home.h"
#include "app/startup_joins.h"
#include "base/executor.h"
#include "base/file_ops.h"
#include "bridge/native_bridge.h"
#include "engine/painting/paragraph.h"
#include "orlith_ui/typography.h"
#include "reactive/views/consumer.h"

namespace velquin {

namespace {

// The data protection of the settings' secrets, opened once the secure storage answers;
// until then (or without one) a secret cannot be sealed and is not written.
class DeferredDataProtection final : public platform::DataProtection {
public:
    void set(std::shared_ptr<platform::DataProtection> inner) {
        std::lock_guard lock(mutex_);
        inner_ = std::move(inner);
    }
    std::string protect(std::string_view plain) override { return current().protect(plain); }
    std::string unprotect(std::string_view sealed) override { return current().unprotect(sealed); }

private:
    platform::DataProtection& current() {
        std::lock_guard lock(mutex_);
        if (!inner_) {
            throw platform::DataProtectionError("the secure storage is not available");
        }
        return *inner_;
    }
    std::mutex mutex_;
    std::shared_ptr<platform::DataProtection> inner_;
};

std::shared_ptr<DeferredDataProtection>& settingsProtection() {
    static auto p = std::make_shared<DeferredDataProtection>();
    return p;
}

std::unique_ptr<AtomicFilePreferencesStore>& preferencesStore() {
    static std::unique_ptr<AtomicFilePreferencesStore> store;
    return store;
}

// Step 3: the app's preferences file store, on the path the home folder gives once known.
void installPreferences() {
    if (preferencesStore()) {
        return;
    }
    preferencesStore() = std::make_unique<AtomicFilePreferencesStore>(
        base::RealFileOps::instance(), []() -> base::Task<std::filesystem::path> {
            co_return std::filesystem::path(co_await appPath().sharedPreferencesPath());
        });
    AtomicFilePreferencesStore* store = preferencesStore().get();
    Preferences::install(std::make_unique<Preferences>(
        [store] { return SharedPreferences::open(*store); }, settingsProtection()));
}

// The built-in configuration text (or, in a developer build on the embedded default, the
// operator double's).
base::Task<std::string> builtInConfigText() {
#ifdef VELQUIN_EMBEDDED_DEFAULT
    if (auto text = developerBuiltInPlatformConfig()) {
        co_return *text;
    }
#endif
    co_return builtInPlatformConfigText();
}

base::Task<void> openSettingsProtection(platform::SecureStorage& storage) {
    try {
        // The store bounds each wait for the keyring (kSecureStorageWait).
        auto install = db::installUserDataProtection(storage);
        settingsProtection()->set(co_await std::move(install));
    } catch (const std::exception& e) {
        commonPrint.log(
            std::string("secure storage unavailable, secrets are not saved: ") + e.what(),
            base::LogLevel::warning);
    }
}

// The opening started ahead of start-up, if any.
std::optional<base::Task<void>>& preparedProtection() {
    static std::optional<base::Task<void>> opening;
    return opening;
}

QString stackOf(const std::exception_ptr&) {
    // C++ exceptions carry no stack; the guard says so rather than inventing one.
    return QStringLiteral("(none)");
}

QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QString uncaughtErrorText(const std::exception_ptr& error) {
    return QStringLiteral("exception: ") + failureText(error) + QStringLiteral(" stack: ") +
           stackOf(error);
}

void installErrorGuard() {
    base::setUncaughtErrorHandler([](std::exception_ptr error) {
        QString line = uncaughtErrorText(error);
        // Deferred: the report runs after the task that failed.
        if (base::Executor* e = base::Executor::currentOrNull()) {
            e->post([line] { commonPrint.log(line, base::LogLevel::warning); });
        } else {
            commonPrint.log(line, base::LogLevel::warning);
        }
    });
}

base::Task<void> exitAfterInitFailure() {
    co_await systemFacade().exit();
    if (window() != nullptr) {
        bootstrap().services().exitProcess(0);
    }
}

base::Task<void> runStartup(std::vector<std::string> args, AppHost& host) {
    installErrorGuard();
    installPreferences();
    // Until the root (or the failure page) listens, the end of the session ends the start-up
    // at once: it may be waiting on the keyring or the disk.
    if (Window* w = window()) {
        w->exitOnTerminateDuringStartup([] { bootstrap().services().exitProcess(0); });
        // Meanwhile start-up mostly waits on the keyring and the disk.
        decodeLaunchPicture(w->windowScale()).detach();
    }
    std::exception_ptr failure;
    try {
        const std::filesystem::path home = co_await appPath().homeDirPath();
        StartupJoins& joins = startupJoins();
        // The keyring is asked for the settings' key beside the configuration's load (or
        // sooner, by the host); the settings are first read by the sequencer, which waits for it.
        prepareSettingsProtection();
        base::Task<void> protection = std::move(*preparedProtection());
        preparedProtection().reset();
        PlatformConfigLoader loader(
            home, [] { return builtInConfigText(); },
            [](const std::string& text) { commonPrint.log(text, base::LogLevel::warning); },
            joins.secureStorage());
        std::optional<std::string> argument = platformConfigArgument(args);
        PlatformConfig config = co_await loader.load(argument);
        setGlobalPlatformConfig(std::make_shared<const PlatformConfig>(std::move(config)));
        co_await NativeBridge::init();
        const int64_t windowsVersion = co_await systemFacade().init();
        joins.install(home);
        co_await std::move(protection);
        reactive::Container* container = co_await bootstrap().init(windowsVersion);
        co_await attachHttpRouting(*container, joins.assetsDir());
        joins.attach(*container);
        host.runApp(engine::make<reactive::ProviderScope>(
            *container, engine::make<RootMediaQuery>(engine::make<Application>())));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    commonPrint.log(QStringLiteral("start-up failed: ") + failureText(failure),
                    base::LogLevel::error);
    // The page shows the error in its own language; C++ keeps no stack to show.
    host.runApp(engine::make<RootMediaQuery>(engine::make<InitErrorApp>(
        failureText(failure), QString(), [] { return clearAppData(); },
        [] { return exitAfterInitFailure(); }, failure)));
    if (Window* w = window()) {
        w->showInitFailure([] { exitAfterInitFailure().detach(); }).detach();
    }
}

void prepareSettingsProtection() {
    if (!preparedProtection()) {
        preparedProtection().emplace(openSettingsProtection(startupJoins().secureStorage()));
    }
}

void prepareTextFonts() {
    QFontDatabase::families();
    // As the theme makes its base faces when no font is set; the language's fallbacks follow.
    std::vector<orlith::LocaleParts> locales;
    for (const QString& l : QLocale::system().uiLanguages()) {
        locales.push_back(orlith::LocaleParts::parse(QString(l).replace('-', '_').toStdString()));
    }
    std::vector<QString> fallback;
    for (const std::string& f : orlith::appFontFamilyFallback(std::nullopt, locales)) {
        fallback.push_back(QString::fromStdString(f));
    }
    for (bool display : {false, true}) {
        engine::TextStyle style;
        style.fontFamily = QString::fromStdString(
            orlith::systemFontOf(orlith::defaultTargetPlatform(), display).family);
        style.fontFamilyFallback = fallback;
        QTextLayout layout(QStringLiteral("Velquin VPN 0123456789"), style.toFont());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
}

void main(std::vector<std::string> args, AppHost& host) {
    runStartup(std::move(args), host).detach();
}

void showInstanceNotAnswering(AppHost& host) {
    installErrorGuard();
    std::optional<Locale> locale = getLocaleForString(QLocale::system().name());
    AppLocalizations::load(locale.value_or(Locale{QStringLiteral("en"), {}, {}}));
    const QString text = currentAppLocalizations().instanceNotAnswering();
    commonPrint.log(QStringLiteral("start-up failed: ") + text, base::LogLevel::error);
    host.runApp(engine::make<RootMediaQuery>(engine::make<InitErrorApp>(
        text, QString(), InitErrorAction(), [] { return exitAfterInitFailure(); })));
    if (Window* w = window()) {
        w->showInitFailure([] { exitAfterInitFailure().detach(); }).detach();
    }
}

}  // namespace velquin
