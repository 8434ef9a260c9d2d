// velquin-dev commands for the profile store and the start-up migration: add and update a
// subscription with the stand-in core validating it, list the stored profiles, and migrate
// the preferences and database of a home folder.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/common/dev/dev_support.h"
#include "app/common/migration/migration.h"
#include "app/common/net/downloads.h"
#include "app/common/net/http_errors.h"
#include "app/common/platform_config.h"
#include "app/common/preferences.h"
#include "app/common/profile_ext.h"
#include "app/common/request/request.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/path.h"
#include "app/common/util/snowflake.h"
#include "app/core/core_service.h"
#include "app/core/error_messages.h"
#include "app/core/single_instance_lock.h"
#include "app/database/providers.h"
#include "app/database/sql/connection.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/providers/actions/profiles.h"
#include "base/file_ops.h"
#include "base/qt_executor.h"
#include "bridge/native_bridge.h"
#include "tools/velquin-dev/command.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

void useHome(const fs::path& home) {
    AppPath::supportDirectory = [home]() -> base::Task<fs::path> { co_return home; };
    appPath().rebind();
}

// `urlColumn`: a column of profile URLs, shown without their access tokens.
std::vector<std::string> tableRows(db::Database& database, const std::string& sql,
                                   int urlColumn = -1) {
    auto t = database.core().run([sql, urlColumn](db::Connection& c) {
        std::vector<std::string> out;
        c.query(sql, {}, [&out, urlColumn](const db::Row& row) {
            std::string line;
            for (int i = 0; i < row.columnCount(); ++i) {
                if (i > 0) {
                    line += "|";
                }
                const std::string text = db::sqlValueText(row.value(i));
                line += i == urlColumn && text != "NULL" ? maskedUrl(text) : text;
            }
            out.push_back(line);
        });
        return out;
    });
    pump(t, 10000);
    return t.result();
}

// What the app would show for the failure, then what the transport said: a network error
// carries no text of its own.
std::string failureText(const std::exception_ptr& error) {
    std::optional<AppLocalizations> l10n = AppLocalizations::lastLoaded();
    if (!l10n)
        l10n = AppLocalizations::load(*getLocaleForString(QStringLiteral("en_US")));
    std::string text = userFacingErrorMessage(error, *l10n).toStdString();
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientException& e) {
        if (const auto& transport = e.fields().transport;
            transport && !transport->message.isEmpty())
            text += " (" + transport->message.toStdString() + ")";
    } catch (...) {
    }
    return text;
}

void printFiles(std::ostream& out, const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        out << "file " << fs::relative(f, folder.parent_path()).string() << " (" << fs::file_size(f)
            << " bytes)\n";
    }
}

int profileCommand(dev::DevContext& ctx, const std::vector<std::string>& args) {
    std::string corePath = defaultCorePath();
    std::vector<std::string> rest;
    int waitSeconds = 60;
    bool badWait = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--core" && i + 1 < args.size()) {
            corePath = args[++i];
        } else if (args[i] == "--wait" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            badWait = text.empty() || text.size() > 5 ||
                      text.find_first_not_of("0123456789") != std::string::npos ||
                      std::stoi(text) == 0;
            waitSeconds = badWait ? 0 : std::stoi(text);
        } else {
            rest.push_back(args[i]);
        }
    }
    const bool add = rest.size() >= 2 && rest[0] == "add";
    const bool update = rest.size() == 2 && rest[0] == "update";
    const bool list = rest.size() == 1 && rest[0] == "list";
    if (!ctx.home || badWait || !(add || update || list)) {
        ctx.err << "usage: --home DIR profile [--core PATH] [--wait SECONDS] add URL [LABEL] | "
                   "update ID | list\n";
        return 2;
    }
    int argc = 1;
    char name[] = "velquin-dev";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    base::QtExecutor executor;
    const fs::path home = *ctx.home;
    fs::create_directories(home);
    useHome(home);
    db::Database database([home] { return home / "database.sqlite"; });
    db::setAppDatabase(&database);
    reactive::ContainerOptions options;
    options.schedule = [](std::function<void()> fn) { base::Executor::current().post(fn); };
    auto container = std::make_unique<reactive::Container>(std::move(options));
    auto& profiles = container->notifier(db::profilesProvider);
    (void)profiles;
    auto loaded = database.profilesQuery().get();
    pump(loaded, 10000);
    pumpFor(200);

    std::unique_ptr<CoreService> core;
    int status = 0;
    auto finish = [&] {
        // Lets the optimistic writes reach the database before the rows are read.
        pumpFor(500);
        for (const auto& row : tableRows(database,
                                         "SELECT id, type, label, url, last_update_date, "
                                         "subscription_info FROM profiles ORDER BY id",
                                         3)) {
            ctx.out << "row " << row << "\n";
        }
        printFiles(ctx.out, home / "profiles");
        if (core) {
            auto closing = core->close();
            pump(closing, 15000);
        }
        container.reset();
        db::setAppDatabase(nullptr);
        auto closed = database.close();
        pump(closed, 5000);
    };
    if (list) {
        finish();
        return 0;
    }
    auto bridge = NativeBridge::init();
    pump(bridge, 5000);
    // Third-party URLs only: no operator origins, so nothing goes to the service transport.
    Request::Options requestOptions;
    requestOptions.platformApi = std::make_shared<PlatformApi>(
        net::makeCurlHttpClient(), std::make_shared<const PlatformConfig>());
    Request downloads(std::move(requestOptions));
    Request* helper = &downloads;
    struct Installed {
        seam::Downloads previous;
        Request* helper;
        ~Installed() {
            seam::setDownloads(std::move(previous));
            helper->close();
        }
    } installed{
        seam::setDownloads(
            {[helper](std::string url) { return helper->getFileResponseForUrl(std::move(url)); },
             [helper](std::string url) { return helper->getTextResponseForUrl(std::move(url)); }}),
        helper};
    auto direct = std::make_shared<DirectCoreLauncher>(corePath);
    auto resolver = std::make_shared<HelperLauncherResolver>(direct, nullptr, nullptr);
    core = std::make_unique<CoreService>(
        std::make_unique<DesktopCoreLifecycle>(
            resolver, [] { return IpcCoreTransport::create(windowsPipeName()); }),
        home);
    auto started = core->start();
    if (!pump(started, 30000)) {
        ctx.err << "profile: the core did not start\n";
        finish();
        return 1;
    }
    CoreService* service = core.get();
    updateActionHooks(*container, [service](ActionHooks& hooks) {
        hooks.core = [service]() -> CoreHandlerInterface* { return service; };
    });
    auto& action = container->notifier(profilesActionProvider);
    try {
        if (add) {
            Profile fresh = Profile::normal(
                snowflake().id(),
                rest.size() > 2 ? std::optional<std::string>(rest[2]) : std::nullopt, rest[1]);
            auto t = action.downloadProfile(fresh);
            // An unfinished task has no result to store: nothing is added.
            if (!pump(t, waitSeconds * 1000)) {
                throw std::runtime_error("the profile was not ready within " +
                                         std::to_string(waitSeconds) + " s");
            }
            Profile downloaded = t.result();
            auto stored = action.putProfile(downloaded);
            if (!pump(stored, 15000)) {
                throw std::runtime_error("the database did not answer");
            }
            stored.result();
            ctx.out << "added " << downloaded.id << " " << realLabel(downloaded) << "\n";
        } else {
            const int64_t id = std::stoll(rest[1]);
            pumpFor(2000, [&] {
                return ProfilesExt::getProfile(container->read(db::profilesProvider), id)
                    .has_value();
            });
            auto stored = ProfilesExt::getProfile(container->read(db::profilesProvider), id);
            if (!stored) {
                ctx.err << "profile: no profile " << id << "\n";
                status = 1;
            } else {
                auto t = action.updateProfile(*stored, true);
                if (!pump(t, waitSeconds * 1000)) {
                    throw std::runtime_error("the profile was not ready within " +
                                             std::to_string(waitSeconds) + " s");
                }
                t.result();
                ctx.out << "updated " << id << "\n";
            }
        }
    } catch (...) {
        ctx.out << "failed: " << failureText(std::current_exception()) << "\n";
        status = 1;
    }
    finish();
    return status;
}

base::Task<fs::path> pathOf(fs::path p) {
    co_return p;
}

int migrateCommand(dev::DevContext& ctx, const std::vector<std::string>& args) {
    bool failSave = false;
    for (const auto& a : args) {
        if (a == "--fail-save") {
            failSave = true;
        } else {
            ctx.err << "usage: --home DIR migrate [--fail-save]\n";
            return 2;
        }
    }
    if (!ctx.home) {
        ctx.err << "usage: --home DIR migrate [--fail-save]\n";
        return 2;
    }
    int argc = 1;
    char name[] = "velquin-dev";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    base::QtExecutor executor;
    const fs::path home = *ctx.home;
    useHome(home);
    base::RealFileOps real;
    base::FaultyFileOps files(real);
    if (failSave) {
        // Every rename of the preferences file is refused: the save fails after its retries.
        files.failRenames(1000);
    }
    AtomicFilePreferencesStore store(files,
                                     [home] { return pathOf(home / "shared_preferences.json"); });
    Preferences prefs([&] { return SharedPreferences::open(store); }, nullptr);
    db::Database database([home] { return home / "database.sqlite"; });
    AppMigrationStore migrationStore(prefs, database);
    Migration migration(migrationStore);
    int status = 0;
    auto run = migration.run();
    pump(run, 60000);
    try {
        Config config = run.result();
        ctx.out << toString(config) << "\n";
    } catch (const std::exception& e) {
        ctx.out << "failed: " << e.what() << "\n";
        status = 1;
    }
    // Read back from the file, not from what this run holds in memory.
    base::RealFileOps plain;
    AtomicFilePreferencesStore stored(plain,
                                      [home] { return pathOf(home / "shared_preferences.json"); });
    Preferences written([&] { return SharedPreferences::open(stored); }, nullptr);
    auto version = written.getVersion();
    pump(version, 5000);
    auto upgrade = written.getUpgradeVersion();
    pump(upgrade, 5000);
    ctx.out << "version: " << version.result() << ", upgradeVersion: " << upgrade.result() << "\n";
    for (const auto& [label, sql] : std::vector<std::pair<std::string, std::string>>{
             {"profile",
              "SELECT id, type, label, url, extend_type, script_id FROM profiles ORDER BY id"},
             {"script", "SELECT id, label FROM scripts ORDER BY id"},
             {"rule",
              "SELECT id, profile_id, rule_action, content, rule_target FROM rules ORDER BY id"},
             {"disabled", "SELECT profile_id, rule_id FROM disabled_rules ORDER BY rule_id"},
         }) {
        try {
            for (const auto& row : tableRows(database, sql, label == "profile" ? 3 : -1)) {
                ctx.out << label << " " << row << "\n";
            }
        } catch (const std::exception& e) {
            ctx.out << label << " rows unreadable: " << e.what() << "\n";
        }
    }
    printFiles(ctx.out, home / "profiles");
    printFiles(ctx.out, home / "scripts");
    auto closed = database.close();
    pump(closed, 5000);
    return status;
}

}  // namespace
}  // namespace velquin

VELQUIN_DEV_COMMAND(profile,
                    "profile [--core PATH] [--wait SECONDS] add URL [LABEL] | update ID | list  "
                    "download, validate and store profiles (needs --home)") {
    return velquin::profileCommand(ctx, args);
}

VELQUIN_DEV_COMMAND(migrate,
                    "migrate [--fail-save]  run the start-up data migration on --home and print "
                    "the settings, versions, rows and files") {
    return velquin::migrateCommand(ctx, args);
}
