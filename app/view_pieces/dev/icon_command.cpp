// velquin-dev icon URL: one icon through the app's caches (the download cache under the home's
// cache folder, or --home DIR's "cache/icons"), with what it turned out to be.
// velquin-dev --home DIR clear-data: the clear-data operation on that home, and what it removed.

#include <QImage>

#include <filesystem>
#include <set>

#include "app/app_data.h"
#include "app/common/dev/dev_support.h"
#include "app/common/net/http_client.h"
#include "app/view_pieces/icon.h"
#include "base/qt_executor.h"
#include "platform/secure_storage.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;

// Lists what lies below root as relative paths with forward slashes on every platform, which the
// search for a parent folder in clear-data relies on. Errors don't throw: a missing root gives an
// empty set, and a failing walk ends with what it has found so far.
std::set<std::string> entriesUnder(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        out.insert(fs::relative(it->path(), root, ec).generic_string());
    }
    return out;
}

}  // namespace

VELQUIN_DEV_COMMAND(icon, "icon URL   fetch one icon through the icon caches and tell its kind") {
    if (args.size() != 1) {
        ctx.err << "usage: velquin-dev icon URL\n";
        return 2;
    }
    const QString url = QString::fromStdString(args[0]);
    auto app = velquin::ensureApp();
    base::QtExecutor executor;
    velquin::IconCacheOptions options;
    if (ctx.home)
        options.folder = *ctx.home / "cache" / "icons";
    auto client = velquin::net::makeCurlHttpClient();
    options.client = [client] { return client; };
    // Set before the first icon call, so that the lookups below use this folder and this client.
    velquin::setIconCacheOptions(options);

    velquin::IconBytes bytes = velquin::decodeIcon(url);
    std::string reason = "no bytes";
    // Bytes that are part of the URL need no download. Only a URL without a Base64 part goes on to
    // the refusal check and then the network; a Base64 one that gave no bytes is reported as
    // invalid.
    if (!bytes && !url.contains(QLatin1String("base64,"))) {
        if (auto refusal = velquin::iconFetchRefusal(url)) {
            reason = refusal->toStdString();
        } else {
            velquin::IconBytes last;
            // The callback overwrites last each time, so the latest result counts. It stays empty
            // if no bytes arrive, which is reported as a failed download.
            velquin::runOnQt(
                velquin::loadRemoteIcon(url, [&last](const velquin::IconBytes& b) { last = b; }),
                30000);
            bytes = last;
            if (!bytes)
                reason = "the download failed (see the log)";
        }
    } else if (!bytes) {
        reason = "invalid Base64 data";
    }
    if (!bytes) {
        ctx.out << "fallback: " << reason << "\n";
        return 1;
    }
    // SVG is tested before the raster decoder, and one that is refused ends here as a fallback
    // without being tried as an image.
    if (velquin::isSvgIcon(*bytes, url)) {
        if (!velquin::isSafeIconSvg(*bytes)) {
            ctx.out << "fallback: the SVG is too large or refers outside itself\n";
            return 1;
        }
        ctx.out << "svg\n";
        return 0;
    }
    const QImage image = velquin::decodeIconImage(*bytes);
    if (image.isNull()) {
        ctx.out << "fallback: not a PNG, JPEG, GIF, WebP, BMP or ICO image\n";
        return 1;
    }
    ctx.out << "raster " << image.width() << "x" << image.height() << "\n";
    return 0;
}

namespace {

int clearDataCommand(velquin::dev::DevContext& ctx, const std::vector<std::string>&) {
    if (!ctx.home) {
        // Never the app's own data by accident.
        ctx.err << "clear-data needs --home DIR\n";
        return 2;
    }
    const fs::path home = *ctx.home;
    velquin::AppDataTargets targets;
    targets.home = home;
    targets.updateDir = home / "cache" / "update";
    // A fresh in-memory store, so the operation is handed no secure storage from outside the given
    // home.
    targets.storage = std::make_shared<platform::InMemorySecureStorage>();
    targets.clearPreferences = [home]() -> base::Task<void> {
        std::error_code ec;
        // The error code is dropped on purpose of the call's form: a missing preferences file does
        // not make the command fail.
        fs::remove(home / "shared_preferences.json", ec);
        co_return;
    };
    targets.closeDatabase = []() -> base::Task<void> { co_return; };
    auto app = velquin::ensureApp();
    base::QtExecutor executor;
    // The listing is taken before the operation and again after it, so the output shows what
    // really went from the disk and not what the operation says it did.
    const std::set<std::string> before = entriesUnder(home);
    int status = 0;
    try {
        velquin::runOnQt(velquin::clearAppData(std::move(targets)), 60000);
    } catch (const std::exception& e) {
        // A failure sets the exit status but does not return, so whatever was removed before it is
        // still listed.
        ctx.err << "clear-data: " << e.what() << "\n";
        status = 1;
    }
    const std::set<std::string> after = entriesUnder(home);
    for (const std::string& entry : before) {
        // A removed folder's contents go with it: name the folder only.
        const auto slash = entry.rfind('/');
        // An entry is printed if it is gone and its parent is still there, or if it sits at the
        // top level. When "cache/icons" goes and "cache" stays, "cache/icons" is named, but
        // "cache/icons/a" is not, because its parent is missing too.
        if (after.count(entry) == 0 &&
            (slash == std::string::npos || after.count(entry.substr(0, slash)) != 0))
            ctx.out << "removed " << entry << "\n";
    }
    return status;
}

// The initializer does the registering while statics are set up. Nothing reads the constant, hence
// maybe_unused.
[[maybe_unused]] const bool clearDataRegistered = velquin::dev::registerCommand(
    {"clear-data", "--home DIR clear-data   run the clear-data operation on that home",
     &clearDataCommand});

}  // namespace
