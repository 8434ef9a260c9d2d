// The update half of the app's HTTP helper: the release check and the verified download.

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include "app/common/changelog.h"
#include "app/common/platform_update.h"
#include "app/common/request/request.h"
#include "app/common/update_errors.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/state.h"
#include "base/executor.h"
#include "base/worker.h"

namespace velquin {
namespace {

using HttpType = HttpClientException::Type;

int64_t buildNumberOf(const std::string& text) {
    try {
        size_t used = 0;
        const long long n = std::stoll(text, &used);
        return used == text.size() ? n : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

HttpClientException badStatus(int status) {
    return HttpClientException({HttpType::badResponse,
                                QStringLiteral("Bad response status %1").arg(status), status,
                                std::nullopt});
}

}  // namespace

PlatformUpdateTarget Request::updateTarget() const {
    const bool installed = options_.installed
                               ? *options_.installed
                               : isInstalledWindowsBuild(appPath().executableDirPath());
    return platformUpdateTarget(installed);
}

namespace {

std::string appVersionOf(const std::optional<std::string>& given) {
    if (given)
        return *given;
    try {
        return globalState().packageInfo().version.toStdString();
    } catch (const std::logic_error&) {
        return "0.0.0";
    }
}

std::string appBuildOf(const std::optional<std::string>& given) {
    if (given)
        return *given;
    try {
        return globalState().packageInfo().buildNumber.toStdString();
    } catch (const std::logic_error&) {
        return "0";
    }
}

}  // namespace

base::Task<std::optional<ReleaseInfo>> Request::platformRelease() {
    const PlatformUpdateTarget target = updateTarget();
    const std::string build = std::to_string(buildNumberOf(appBuildOf(options_.buildNumber)));
    const std::string version = appVersionOf(options_.appVersion);
    const base::Json data = co_await checkPlatformUpdate(platformApi(), target, version, build);
    const base::Json* release = base::findMember(data, "release");
    if (release == nullptr || release->is_null())
        co_return std::nullopt;
    const auto arch = release->is_object() ? base::getString(*release, "arch") : std::nullopt;
    if (!release->is_object() || base::getString(*release, "platform") != target.platform ||
        (arch != target.arch && arch != "universal") ||
        base::getString(*release, "package_type") != target.packageType ||
        base::getString(*release, "channel") != "stable")
        throw PlatformFormatError("Update target does not match this build");
    const base::Json* force = base::findMember(data, "force_update");
    const PlatformUpdate update =
        PlatformUpdate::fromJson(*release, force != nullptr && force->is_boolean() && *force);
    ReleaseInfo info;
    info.tagName = update.version + "+" + std::to_string(update.buildNumber);
    info.body = update.releaseNotes;
    info.platformUpdate = update;
    co_return info;
}

base::Task<std::optional<ReleaseInfo>> Request::checkForUpdate() {
    const QString version = QString::fromStdString(appVersionOf(options_.appVersion));
    if (platformApi().configured()) {
        std::optional<ReleaseInfo> release = co_await platformRelease();
        if (!release)
            co_return std::nullopt;
        const int order =
            compareVersions(QString::fromStdString(release->platformUpdate->version), version);
        if (order < 0)
            co_return std::nullopt;
        if (order == 0 &&
            buildNumberOf(appBuildOf(options_.buildNumber)) >= release->platformUpdate->buildNumber)
            co_return std::nullopt;
        co_return release;
    }
    ReleaseInfo release = co_await latestRelease();
    QString tag = QString::fromStdString(release.tagName);
    tag.remove('v');
    if (compareVersions(tag, version) <= 0)
        co_return std::nullopt;
    co_return release;
}

base::Task<ReleaseInfo> Request::latestRelease() {
    if (platformApi().configured()) {
        std::optional<ReleaseInfo> release = co_await platformRelease();
        if (!release)
            throw PlatformFormatError("No published release for this platform");
        co_return std::move(*release);
    }
    std::shared_ptr<net::HttpClient> http = client_;
    net::HttpRequest api;
    api.url = options_.latestReleaseApi;
    api.headers = {{"Accept", "application/json"}};
    api.followRedirects = true;
    api.maxBodyBytes = 1 << 20;
    try {
        const net::HttpResponse r = co_await http->send(std::move(api));
        if (r.statusCode < 200 || r.statusCode > 299)
            throw badStatus(r.statusCode);
        const base::Json doc = base::parseJson(r.body);
        if (!doc.is_object())
            throw PlatformFormatError("Invalid release document");
        ReleaseInfo info;
        info.tagName = base::getString(doc, "tag_name").value_or("");
        info.body = base::getString(doc, "body");
        co_return info;
    } catch (const HttpClientException& e) {
        if (e.type() == HttpType::cancelled)
            throw;
        commonPrint.log("latest release API failed: " + compactError(e), base::LogLevel::warning);
    }
    net::HttpRequest page;
    page.url = options_.releasePage + "/releases/latest";
    page.maxBodyBytes = 1 << 20;
    const net::HttpResponse r = co_await http->send(std::move(page));
    if (r.statusCode >= 400)
        throw badStatus(r.statusCode);
    const std::string location = r.header("location").value_or("");
    const QStringList segments =
        QUrl(QString::fromStdString(location)).path().split('/', Qt::SkipEmptyParts);
    const qsizetype at = segments.indexOf(QStringLiteral("tag"));
    if (at < 0 || at + 1 >= segments.size())
        throw PlatformFormatError("No release tag in the redirect: " + location);
    ReleaseInfo info;
    info.tagName = segments[at + 1].toStdString();
    co_return info;
}

std::string Request::releaseAssetUri(const std::string& tag, const std::string& fileName) const {
    const QString encoded =
        QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(fileName)));
    return options_.releasePage + "/releases/download/" +
           QUrl::toPercentEncoding(QString::fromStdString(tag)).toStdString() + "/" +
           encoded.toStdString();
}

base::Task<std::filesystem::path> Request::downloadVerifiedRelease(
    base::CancellationToken cancel, std::filesystem::path folder, std::string name,
    Progress progress, std::optional<PlatformUpdate> update, std::string tag) {
    // The name comes from the release data; it must not lead out of the update folder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos)
        throw ReleaseNotVerifiedException(QString::fromStdString(name));
    std::shared_ptr<net::HttpClient> http = releaseClient_;
    std::optional<std::string> expected;
    if (update) {
        expected = update->sha256;
    } else {
        net::HttpRequest sums;
        sums.url = releaseAssetUri(tag, "SHA256SUMS");
        sums.followRedirects = true;
        sums.maxBodyBytes = 1 << 20;
        const net::HttpResponse r = co_await http->send(std::move(sums), cancel);
        if (r.statusCode < 200 || r.statusCode > 299)
            throw badStatus(r.statusCode);
        expected = releaseChecksum(r.body, name);
    }
    if (!expected)
        throw ReleaseNotVerifiedException(QString::fromStdString(name));
    const std::filesystem::path path = folder / name;
    auto writer = std::make_shared<ReleaseDownloadFile>(path);
    // Worker jobs are named, never temporaries in the co_await: GCC 12's coroutines can destroy
    // such a temporary twice (goes with GCC 12).
    auto open = [writer] { writer->open(); };
    co_await base::onWorker(std::move(open));
    net::HttpRequest file;
    file.url = update ? update->downloadUrl : releaseAssetUri(tag, name);
    file.followRedirects = true;
    file.maxBodyBytes = kMaxReleaseBytes;
    base::Executor* executor = &base::Executor::current();
    file.bodySink = [writer, executor, progress](std::string_view bytes, uint64_t total) {
        if (!writer->write(bytes))
            return false;
        // One event per percent (per MiB when the length is unknown) keeps the loop quiet.
        const uint64_t received = writer->received();
        const uint64_t step = total > 0 ? std::max<uint64_t>(total / 100, 1) : (1 << 20);
        if (progress && received / step != (received - bytes.size()) / step) {
            writer->reported = received;
            executor->post([progress, received, total] { progress(received, total); });
        }
        return true;
    };
    std::string actual;
    std::exception_ptr failure;
    try {
        const net::HttpResponse r = co_await http->send(std::move(file), cancel);
        if (r.statusCode < 200 || r.statusCode > 299)
            throw badStatus(r.statusCode);
        if (progress && writer->reported != writer->received())
            progress(writer->received(), writer->received());
        auto finish = [writer] { return writer->finish(); };
        actual = co_await base::onWorker(std::move(finish));
        if (actual != *expected) {
            commonPrint.log("Update " + name + " failed verification and was deleted",
                            base::LogLevel::warning);
            throw ReleaseNotVerifiedException(QString::fromStdString(name));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Deleted here rather than when the last reference goes: the caller may clear the folder
    // as soon as this fails.
    if (failure) {
        auto discard = [writer] { writer->discard(); };
        co_await base::onWorker(std::move(discard));
        std::rethrow_exception(failure);
    }
    auto keep = [writer] { writer->keep(); };
    co_await base::onWorker(std::move(keep));
    co_return path;
}

}  // namespace velquin
