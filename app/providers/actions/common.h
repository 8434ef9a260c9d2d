#pragma once
// CommonAction: the running toggle of the tray and hot keys, the mode cycle, the traffic
// poll of a running connection, and the application updates.

#include <functional>
#include <optional>

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "app/models/core_records.h"
#include "app/providers/actions/setup.h"
#include "base/cancellation.h"
#include "reactive/reactive.h"

namespace velquin {

// A release the operator service announced for this platform.
struct AnnouncedUpdate {
    QString version;
    QString buildNumber;
    QString notes;
    std::string filename;
    std::string sha256;
    QString downloadUrl;
    bool forced = false;
    bool operator==(const AnnouncedUpdate&) const = default;
};

// A newer release: its tag, notes and, for a service release, what the service announced.
struct UpdateCheckResult {
    QString tagName;
    std::optional<QString> body;
    std::optional<AnnouncedUpdate> platformUpdate;
    bool operator==(const UpdateCheckResult&) const = default;
};

// The update lookup and the verified download (start-up installs the HTTP layer's).
class UpdateSource {
public:
    virtual ~UpdateSource() = default;
    virtual bool serviceConfigured() = 0;
    // None when nothing newer exists; fails on transport and format errors.
    virtual base::Task<std::optional<UpdateCheckResult>> checkForUpdate() = 0;
    // The verified file's path; fails when no digest is known or it differs, and when the
    // token is cancelled.
    virtual base::Task<std::string> downloadVerifiedRelease(
        base::CancellationToken token, std::string folder, std::string fileName,
        std::function<void(int64_t received, int64_t expected)> onProgress,
        std::optional<AnnouncedUpdate> update, QString tagName) = 0;
    // The asset suffix of a build that updates itself; none for a portable build.
    virtual std::optional<std::string> selfUpdateSuffix() = 0;
    virtual std::string releaseAssetName(const QString& tagName, const std::string& suffix) = 0;
    virtual base::Task<void> clearUpdateDownloads() = 0;
    // The public latest-release page.
    virtual QString releasePage() = 0;
};
// The container's source; until one is installed, one that never finds anything newer.
extern const reactive::StateProvider<std::shared_ptr<UpdateSource>> updateSourceProvider;

struct UpdateDownloading {
    QString tagName;
    int64_t received = 0;
    int64_t expected = 0;
    bool operator==(const UpdateDownloading&) const = default;
};
struct UpdateReady {
    QString tagName;
    std::string path;
    bool operator==(const UpdateReady&) const = default;
};
using UpdateDownloadState = std::variant<std::monostate, UpdateDownloading, UpdateReady>;
extern const reactive::StateProvider<UpdateDownloadState> updateDownloadStateProvider;

// The release text of the update dialogs.
QString releaseText(const UpdateCheckResult& result);

class CommonAction : public reactive::Notifier<Empty> {
public:
    void toggleRunning();
    base::Task<void> updateMode();
    base::Task<void> updateTraffic();

    base::Task<bool> autoCheckUpdate();
    base::Task<void> checkUpdateResultHandle(std::optional<UpdateCheckResult> result,
                                             bool isUser = false);
    base::Task<void> installUpdate();
    base::Task<void> discardUpdate();
    void cancelUpdateDownload();

protected:
    Empty build(reactive::Ref&) override { return {}; }

private:
    reactive::Container& container() { return ref().container(); }
    std::shared_ptr<UpdateSource> updates() { return container().read(updateSourceProvider); }
    base::Task<void> runToggle(bool target);
    base::Task<std::optional<Traffic>> readTraffic(base::Task<Traffic> read);
    base::Task<void> downloadOrInstall(QString tag, std::string fileName,
                                       std::optional<AnnouncedUpdate> update);
    base::Task<void> downloadUpdate(QString tag, std::string fileName,
                                    std::optional<AnnouncedUpdate> update);
    base::Task<void> forcedUpdateStep(QString tag, AnnouncedUpdate update);
    base::Task<void> showUpdateFailure(QString message);
    base::Task<void> openReleasePage();
    base::Task<void> emptyUpdateFolder();

    bool trafficBusy_ = false;
    std::shared_ptr<base::CancellationSource> updateCancel_;
    std::optional<AnnouncedUpdate> platformUpdate_;
    bool forcedUpdateShown_ = false;
};

extern const reactive::NotifierProvider<CommonAction> commonActionProvider;

}  // namespace velquin
