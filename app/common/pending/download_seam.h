#pragma once
// What the profile store and the resource refreshes take from the app's download helper
// (request()), behind one seam so that tests can install their own downloads.

#include <functional>
#include <optional>
#include <string>

#include "app/common/net/http_client.h"
#include "base/task.h"

namespace velquin::seam {

struct Downloads {
    // The body as bytes (a subscription envelope already decrypted).
    std::function<base::Task<net::HttpResponse>(std::string url)> getFileResponseForUrl;
    std::function<base::Task<net::HttpResponse>(std::string url)> getTextResponseForUrl;
};

Downloads& downloads();
// Installs `d`; an empty member keeps the default. Returns what was installed before.
Downloads setDownloads(Downloads d);

// The "filename*" value (percent-decoded after "''"), else "filename", else none.
std::optional<std::string> getFileNameForDisposition(const std::optional<std::string>& value);
// gzip or zlib data unpacked (size-capped); anything else (or undecodable data) unchanged.
std::string decompressUnlabeled(std::string bytes);

}  // namespace velquin::seam
