/*
 * Translates between the request layer's release records and the types the command layer works
 * with, turning std::string fields into QString on the way out and back again on the way in. A
 * check produces an UpdateCheckResult, and the AnnouncedUpdate inside it can be handed back later
 * for the download, where platformUpdateOf rebuilds the request layer's record. The object holds
 * only a reference to Request, which must outlive it and the tasks it has started.
 */
#include "app/common/request/update_source.h"

#include "app/common/util/path.h"

namespace velquin {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

UpdateCheckResult updateCheckResultOf(const ReleaseInfo& release) {
    UpdateCheckResult r;
    r.tagName = q(release.tagName);
    // Body and platform update stay unset in the result when the release lacks them, so callers
    // can tell absent from empty.
    if (release.body) {
        r.body = q(*release.body);
    }
    if (const auto& u = release.platformUpdate) {
        AnnouncedUpdate a;
        a.version = q(u->version);
        // Carried as decimal text: 1042 becomes "1042", which platformUpdateOf parses back to
        // 1042.
        a.buildNumber = QString::number(u->buildNumber);
        a.notes = q(u->releaseNotes);
        a.filename = u->filename;
        a.sha256 = u->sha256;
        a.downloadUrl = q(u->downloadUrl);
        a.forced = u->forceUpdate;
        r.platformUpdate = a;
    }
    return r;
}

PlatformUpdate platformUpdateOf(const AnnouncedUpdate& a) {
    PlatformUpdate u;
    u.version = a.version.toStdString();
    // Text that is not a whole number, the empty string included, yields 0.
    u.buildNumber = a.buildNumber.toLongLong();
    u.releaseNotes = a.notes.toStdString();
    u.filename = a.filename;
    u.sha256 = a.sha256;
    u.downloadUrl = a.downloadUrl.toStdString();
    u.forceUpdate = a.forced;
    return u;
}

bool RequestUpdateSource::serviceConfigured() {
    return request_.platformApi().configured();
}

base::Task<std::optional<UpdateCheckResult>> RequestUpdateSource::checkForUpdate() {
    std::optional<ReleaseInfo> release = co_await request_.checkForUpdate();
    if (!release) {
        co_return std::nullopt;
    }
    co_return updateCheckResultOf(*release);
}

base::Task<std::string> RequestUpdateSource::downloadVerifiedRelease(
    base::CancellationToken token, std::string folder, std::string fileName,
    std::function<void(int64_t, int64_t)> onProgress, std::optional<AnnouncedUpdate> update,
    QString tagName) {
    std::optional<PlatformUpdate> platform;
    if (update) {
        platform = platformUpdateOf(*update);
    }
    // An empty onProgress is allowed; the test inside keeps an empty std::function from being
    // called, which would throw.
    Request::Progress progress = [onProgress](uint64_t received, uint64_t total) {
        if (onProgress) {
            onProgress(static_cast<int64_t>(received), static_cast<int64_t>(total));
        }
    };
    std::filesystem::path path = co_await request_.downloadVerifiedRelease(
        std::move(token), std::filesystem::path(folder), std::move(fileName), std::move(progress),
        std::move(platform), tagName.toStdString());
    co_return path.string();
}

std::optional<std::string> RequestUpdateSource::selfUpdateSuffix() {
    // The namespace prefix is needed: unqualified, the name would find this member instead of the
    // free function.
    return velquin::selfUpdateSuffix(request_.updateTarget().packageType == "setup");
}

std::string RequestUpdateSource::releaseAssetName(const QString& tagName,
                                                  const std::string& suffix) {
    return velquin::releaseAssetName(tagName.toStdString(), suffix);
}

base::Task<void> RequestUpdateSource::clearUpdateDownloads() {
    std::string dir = co_await appPath().updateDirPath();
    co_await velquin::clearUpdateDownloads(std::filesystem::path(dir));
}

QString RequestUpdateSource::releasePage() {
    return QStringLiteral("https://github.com/velquin/velquin-vpn/releases/latest");
}

}  // namespace velquin
