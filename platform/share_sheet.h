#pragma once
// The system's share sheet: hands text or files to another application the user picks.
// Linux has no such sheet, so its implementation answers `unavailable`.

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "base/task.h"

namespace platform {

struct ShareFile {
    QByteArray bytes;
    QString mimeType;  // "image/png"
    QString name;      // proposed file name, no folders
};

struct ShareRequest {
    QString text;
    std::vector<ShareFile> files;
    // Where the sheet points from, in window coordinates (a button's rectangle).
    QRectF anchor;
};

enum class ShareResult { success, dismissed, unavailable };

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual base::Task<ShareResult> share(ShareRequest request) = 0;
};

// This system's sheet (one per process).
std::shared_ptr<ShareSheet> systemShareSheet();

// For tests: keeps every request and answers with `result`.
class RecordingShareSheet final : public ShareSheet {
public:
    explicit RecordingShareSheet(ShareResult result = ShareResult::success) : result(result) {}
    base::Task<ShareResult> share(ShareRequest request) override;

    ShareResult result;
    std::vector<ShareRequest> requests;
};

}  // namespace platform
