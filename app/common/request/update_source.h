#pragma once
// The command layer's update lookup and verified download over the app's HTTP helper: the
// operator service's release record first, the public release page otherwise.

#include "app/common/request/request.h"
#include "app/providers/actions/common.h"

namespace velquin {

class RequestUpdateSource final : public UpdateSource {
public:
    explicit RequestUpdateSource(Request& request) : request_(request) {}

    bool serviceConfigured() override;
    base::Task<std::optional<UpdateCheckResult>> checkForUpdate() override;
    base::Task<std::string> downloadVerifiedRelease(
        base::CancellationToken token, std::string folder, std::string fileName,
        std::function<void(int64_t received, int64_t expected)> onProgress,
        std::optional<AnnouncedUpdate> update, QString tagName) override;
    std::optional<std::string> selfUpdateSuffix() override;
    std::string releaseAssetName(const QString& tagName, const std::string& suffix) override;
    base::Task<void> clearUpdateDownloads() override;
    QString releasePage() override;

private:
    Request& request_;
};

UpdateCheckResult updateCheckResultOf(const ReleaseInfo& release);
PlatformUpdate platformUpdateOf(const AnnouncedUpdate& update);

}  // namespace velquin
