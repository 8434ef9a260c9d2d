#pragma once
// What the profile store and the resource refreshes take from the app's download helper,
// behind one seam: start-up installs the app's downloads, tests install their own.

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

// A member that nothing installed fails with std::logic_error.
Downloads& downloads();
// Installs `d`; an empty member keeps the app's download. Returns what was installed before.
Downloads setDownloads(Downloads d);
// The app's own downloads (start-up, once the HTTP routing is attached).
void setAppDownloads(Downloads d);

// The "filename*" value (percent-decoded after "''"), else "filename", else none.
std::optional<std::string> getFileNameForDisposition(const std::optional<std::string>& value);

}  // namespace velquin::seam
