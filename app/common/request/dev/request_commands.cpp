// velquin-dev commands of the app's HTTP helper: a profile or subscription download and the
// update check with its verified download, against tools/fake-operator on loopback unless
// --operator names another service.

#include <QUrl>
#include <iostream>

#include "app/common/dev/operator_process.h"
#include "app/common/platform_subscription.h"
#include "app/common/request/request.h"
#include "app/common/update_errors.h"
#include "base/qt_executor.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;
using namespace velquin::dev;

// fake stays null when an operator URL was given, and that null is how control and onDouble tell a
// real service from the double. The double's process belongs to this struct, so the Service has to
// stay in scope until the last request against it has finished.
struct Service {
    std::unique_ptr<OperatorProcess> fake;
    PlatformConfigPtr config;
    net::CurlClientOptions options;
};

// With a URL, the configuration holds that one API origin and the curl options keep their
// defaults. Without one, the double is started first, because both the client options and the
// configuration are taken from the running process.
Service startService(const std::optional<std::string>& operatorUrl) {
    Service s;
    if (operatorUrl) {
        auto c = std::make_shared<PlatformConfig>();
        c->apiOrigins = {*operatorUrl};
        s.config = c;
    } else {
        s.fake = std::make_unique<OperatorProcess>(std::vector<std::string>{});
        s.options = s.fake->clientOptions();
        s.config = std::make_shared<PlatformConfig>(PlatformConfig::decode(s.fake->builtIn()));
    }
    return s;
}

// Overwrites factory and platformApi in the options passed in and leaves the rest, such as the
// version and build, as they are. Both get the same curl options, so the API client and the routed
// clients reach the same service. Because platformApi is handed in, Request::close leaves it open.
std::unique_ptr<Request> requestFor(const Service& s, Request::Options o = {}) {
    o.factory = curlClientFactory(s.options);
    o.platformApi = std::make_shared<PlatformApi>(net::makeCurlHttpClient(s.options), s.config);
    return std::make_unique<Request>(std::move(o));
}

// Changes the double's behaviour for the requests that follow, so it has to finish before the
// request it is meant to affect. With a real operator it does nothing, which means --salt, for
// example, has no effect there.
void control(const Service& s, const std::string& path, const base::Json& body) {
    if (!s.fake)
        return;
    net::HttpRequest r;
    r.method = "POST";
    r.url = s.fake->origin("api-a") + path;
    r.body = base::dumpCompact(body);
    r.headers = {{"Content-Type", "application/json"}};
    auto http = net::makeCurlHttpClient(s.options);
    runOnQt(http->send(std::move(r)));
}

// Operator names without a port get the double's; a bare path goes to api-a.
std::string onDouble(const Service& s, const std::string& url) {
    if (!s.fake)
        return url;
    if (!url.empty() && url.front() == '/')
        return s.fake->origin("api-a") + url;
    QUrl u(QString::fromStdString(url));
    if (u.host().endsWith(u".velquin.test") && u.port() < 0)
        u.setPort(s.fake->port());
    return u.toString(QUrl::FullyEncoded).toStdString();
}

// The exit code is 0 once the file is stored, 1 when the service, the download or the write fails,
// and 2 for wrong arguments, which are rejected before anything is started.
VELQUIN_DEV_COMMAND(download,
                    "download URL [--out FILE] [--salt S] [--operator URL]   download a profile "
                    "or subscription (decrypted, decompressed) and store it; URL may be a path "
                    "on the operator double, e.g. /s/fake-subscription-token") {
    std::optional<std::string> url;
    std::optional<std::string> operatorUrl;
    std::optional<std::string> salt;
    std::optional<fs::path> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own step then passes over it. An option at the
        // very end of the line yields an empty string instead of reading beyond args.
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : ""; };
        if (a == "--out")
            out = next();
        else if (a == "--salt")
            salt = next();
        else if (a == "--operator")
            operatorUrl = next();
        else if (!url)
            url = a;
        else {
            ctx.err << "download: unexpected " << a << "\n";
            return 2;
        }
    }
    if (!url) {
        ctx.err << "usage: download URL [--out FILE] [--salt S] [--operator URL]\n";
        return 2;
    }
    // These two are declared outside the try block so that they outlive the service and the
    // helper, whose work runs through them.
    auto app = ensureApp();
    base::QtExecutor executor;
    try {
        Service service = startService(operatorUrl);
        // Sent ahead of the download, since the salt can only show in answers the double gives
        // afterwards.
        if (salt)
            control(service, "/__control/subscription", {{"salt", *salt}});
        auto helper = requestFor(service);
        const std::string target = onDouble(service, *url);
        const net::HttpResponse response = runOnQt(helper->getFileResponseForUrl(target));
        const std::string body = decompressUnlabeled(response.body);
        // An explicit --out wins, then the home folder of the command context, then the current
        // folder. An existing file at that path is replaced.
        const fs::path path =
            out ? *out : (ctx.home ? *ctx.home : fs::current_path()) / "subscription.yaml";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(body.data(), static_cast<std::streamsize>(body.size()));
        // Stream errors stick, so this one test also catches a file that could not be opened and a
        // write that failed. It comes before the success message is printed.
        if (!file.flush())
            throw std::runtime_error("cannot write " + path.string());
        ctx.out << "stored " << body.size() << " bytes in " << path.string() << "\n";
        if (auto name = Request::getFileNameForDisposition(response.header("content-disposition")))
            ctx.out << "name: " << *name << "\n";
        ctx.out << "subscription-userinfo: "
                << response.header("subscription-userinfo").value_or("(none)") << "\n";
        helper->close();
        return 0;
    } catch (const PlatformApiException& e) {
        ctx.err << "download: " << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        ctx.err << "download: " << compactError(e) << "\n";
    }
    // Both handlers end here, so a reported error gives exit code 1.
    return 1;
}

// Exit code 0 means either that there is no update or that the download was verified. A failed
// verification or another error gives 1, and wrong arguments or a missing --check give 2.
VELQUIN_DEV_COMMAND(update,
                    "update --check [--version V] [--build N] [--portable] [--wrong-digest] "
                    "[--dir D] [--operator URL]   check for a newer release and download and "
                    "verify it") {
    bool check = false;
    bool wrongDigest = false;
    Request::Options options;
    // Without flags the command poses as an installed 1.0.0+1; --version, --build and --portable
    // replace these values one by one.
    options.appVersion = "1.0.0";
    options.buildNumber = "1";
    options.installed = true;
    std::optional<std::string> operatorUrl;
    std::optional<fs::path> dir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : ""; };
        if (a == "--check")
            check = true;
        else if (a == "--version")
            options.appVersion = next();
        else if (a == "--build")
            options.buildNumber = next();
        else if (a == "--portable")
            options.installed = false;
        else if (a == "--wrong-digest")
            wrongDigest = true;
        else if (a == "--dir")
            dir = next();
        else if (a == "--operator")
            operatorUrl = next();
        else {
            ctx.err << "update: unexpected " << a << "\n";
            return 2;
        }
    }
    if (!check) {
        ctx.err << "usage: update --check [--version V] [--build N] [--portable] "
                   "[--wrong-digest] [--dir D] [--operator URL]\n";
        return 2;
    }
    auto app = ensureApp();
    base::QtExecutor executor;
    // The process id in the default name keeps two runs at the same time out of each other's
    // folder.
    const fs::path folder =
        dir ? *dir : fs::temp_directory_path() / ("velquin-update-" + std::to_string(::getpid()));
    try {
        Service service = startService(operatorUrl);
        // The double has to be told to offer an update, and whether to give a wrong digest, before
        // checkForUpdate asks it.
        control(service, "/__control/subscription",
                {{"update", true}, {"wrong_digest", wrongDigest}});
        auto helper = requestFor(service, options);
        const std::optional<ReleaseInfo> release = runOnQt(helper->checkForUpdate());
        if (!release) {
            ctx.out << "no update for " << *options.appVersion << "+" << *options.buildNumber
                    << "\n";
            return 0;
        }
        ctx.out << "update " << release->tagName << "\n";
        const PlatformUpdate& update = *release->platformUpdate;
        ctx.out << "file " << update.filename << " sha256 " << update.sha256 << "\n";
        // Clearing the folder first means that the later question whether a file was left behind
        // is about this run's download.
        runOnQt(clearUpdateDownloads(folder));
        try {
            const fs::path path = runOnQt(helper->downloadVerifiedRelease(
                {}, folder, update.filename, {}, update, release->tagName));
            ctx.out << "verified " << path.string() << "\n";
            helper->close();
            return 0;
        } catch (const ReleaseNotVerifiedException& e) {
            // The file's existence has to be tested before the folder is cleared below, otherwise
            // the answer would say nothing about what the failed verification left.
            ctx.out << "not verified: " << e.detail().toStdString() << "; file left behind: "
                    << (fs::exists(folder / update.filename) ? "yes" : "no") << "\n";
            runOnQt(clearUpdateDownloads(folder));
            helper->close();
            return 1;
        }
    } catch (const PlatformApiException& e) {
        ctx.err << "update: " << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        ctx.err << "update: " << compactError(e) << "\n";
    }
    return 1;
}

}  // namespace
