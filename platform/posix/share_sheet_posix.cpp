/*
 * Offers a share sheet that answers every request with unavailable; all callers get the same
 * instance, made on first use.
 */
#include "platform/share_sheet.h"

namespace platform {

namespace {

class UnavailableShareSheet final : public ShareSheet {
public:
    base::Task<ShareResult> share(ShareRequest) override { co_return ShareResult::unavailable; }
};

}  // namespace

std::shared_ptr<ShareSheet> systemShareSheet() {
    static auto sheet = std::make_shared<UnavailableShareSheet>();
    return sheet;
}

}  // namespace platform
