// velquin-dev commands for the preferences file: decode the settings it holds, with every
// warning of a damaged file, and write them back.

#include <iostream>

#include "app/common/dev/dev_support.h"
#include "app/common/preferences.h"
#include "base/log.h"
#include "base/qt_executor.h"
#include "platform/secure_storage.h"
#include "platform/user_data_protection.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;
using velquin::runOnQt;

// Lets a path that is already known serve the store, which gets its file from a callable returning
// a task. Taking the path by value gives the coroutine frame its own copy.
base::Task<fs::path> pathOf(fs::path p) {
    co_return p;
}

// Returns 2 when the action or the file is missing, 1 when the file cannot be read, a call throws
// or the save is refused, and 0 otherwise.
int prefsCommand(velquin::dev::DevContext& ctx, const std::vector<std::string>& args) {
    bool keychain = true;
    std::vector<std::string> rest;
    for (const auto& a : args) {
        if (a == "--no-keychain")
            keychain = false;
        else
            rest.push_back(a);
    }
    // The flag was filtered out above, so it may stand anywhere: "--no-keychain load x.json" and
    // "load x.json --no-keychain" both leave load and x.json here.
    if (rest.empty() || (rest[0] != "load" && rest[0] != "save")) {
        ctx.err << "usage: prefs load|save [--no-keychain] [FILE]\n";
        return 2;
    }
    fs::path file;
    if (rest.size() > 1)
        file = rest[1];
    else if (ctx.home)
        file = *ctx.home / "shared_preferences.json";
    else {
        ctx.err << "prefs: give a file or --home\n";
        return 2;
    }

    auto app = velquin::ensureApp();
    base::QtExecutor executor;
    // Made before the preferences are opened, so that what decoding logs is there for the loop at
    // the end.
    base::RecordingLogSink log;

    std::shared_ptr<platform::DataProtection> protection;
    std::unique_ptr<platform::SecureStorage> storage;
    if (keychain) {
        storage = platform::makeKeychainSecureStorage("Velquin VPN");
        // A failure here does not end the command: protection stays null and the preferences are
        // opened with that.
        try {
            protection = runOnQt(platform::openUserDataProtection(*storage), 10000);
        } catch (const platform::SecureStorageUnavailable& e) {
            ctx.err << "prefs: " << e.what()
                    << ", or pass --no-keychain; secret values are not written\n";
        } catch (const std::exception& e) {
            ctx.err << "prefs: secure storage unavailable (" << e.what()
                    << "); secret values are not written\n";
        }
    }

    base::RealFileOps files;
    velquin::AtomicFilePreferencesStore store(files, [file] { return pathOf(file); });
    // The opener holds store by reference, so store has to be declared before prefs and outlive
    // it.
    velquin::Preferences prefs([&] { return velquin::SharedPreferences::open(store); }, protection);
    int status = 0;
    try {
        if (!runOnQt(prefs.isInit(), 10000)) {
            ctx.err << "prefs: " << file.string() << " cannot be read (damaged file)\n";
            status = 1;
        } else {
            auto map = runOnQt(prefs.getConfigMap(), 10000);
            velquin::Config config = velquin::Config::realFromJson(map ? &*map : nullptr);
            ctx.out << "version: " << runOnQt(prefs.getVersion(), 10000)
                    << ", upgradeVersion: " << runOnQt(prefs.getUpgradeVersion(), 10000) << "\n";
            ctx.out << toString(config) << "\n";
            if (rest[0] == "save") {
                bool saved = runOnQt(prefs.saveConfig(config), 10000);
                ctx.out << (saved ? "saved " : "not saved ") << file.string() << "\n";
                status = saved ? 0 : 1;
            }
        }
    } catch (const std::exception& e) {
        ctx.err << "prefs: " << e.what() << "\n";
        status = 1;
    }
    // Reached after a failure too, because the handler above just sets the status; a damaged file
    // still gets its warnings printed.
    for (const auto& line : log.lines())
        ctx.out << base::toString(line.level) << ": " << line.text << "\n";
    return status;
}

}  // namespace

VELQUIN_DEV_COMMAND(prefs,
                    "prefs load|save [--no-keychain] [FILE]   decode the settings of a "
                    "preferences file (FILE or --home) with its warnings; save writes them back") {
    return prefsCommand(ctx, args);
}
