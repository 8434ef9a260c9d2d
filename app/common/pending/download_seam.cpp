#include "app/common/pending/download_seam.h"

#include "app/common/platform_subscription.h"
#include "app/common/request.h"

namespace velquin::seam {
namespace {

Downloads defaults() {
    return {[](std::string url) { return request().getFileResponseForUrl(std::move(url)); },
            [](std::string url) { return request().getTextResponseForUrl(std::move(url)); }};
}

}  // namespace

Downloads& downloads() {
    static Downloads d = defaults();
    return d;
}

Downloads setDownloads(Downloads d) {
    Downloads before = downloads();
    Downloads base = defaults();
    downloads() = {d.getFileResponseForUrl ? d.getFileResponseForUrl : base.getFileResponseForUrl,
                   d.getTextResponseForUrl ? d.getTextResponseForUrl : base.getTextResponseForUrl};
    return before;
}

std::optional<std::string> getFileNameForDisposition(const std::optional<std::string>& value) {
    return Request::getFileNameForDisposition(value);
}

std::string decompressUnlabeled(std::string bytes) {
    return velquin::decompressUnlabeled(bytes);
}

}  // namespace velquin::seam
