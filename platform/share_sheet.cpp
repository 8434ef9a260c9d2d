/*
 * Records each request, then answers at once with the preset result.
 */
#include "platform/share_sheet.h"

namespace platform {

base::Task<ShareResult> RecordingShareSheet::share(ShareRequest request) {
    requests.push_back(std::move(request));
    co_return result;
}

}  // namespace platform
