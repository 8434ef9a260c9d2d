#pragma once
// The system-proxy setting found before the app's first change, kept in a file of the app's data
// folder from before that change until it is restored, so that a start after a crash can put the
// user's own setting back. Shared by the desktop halves; each stores its own form of the setting.

#include <filesystem>
#include <optional>

#include "base/json.h"

namespace platform {

class SystemProxyRecord {
public:
    // No file: nothing is kept beyond the process.
    SystemProxyRecord() = default;
    explicit SystemProxyRecord(std::filesystem::path file) : file_(std::move(file)) {}

    bool enabled() const { return !file_.empty(); }
    // The kept setting; none when there is no file or it cannot be read.
    std::optional<base::Json> load() const;
    // Written whole or not at all (a temporary renamed over the file), its folder made first.
    // False when it cannot be written.
    bool save(const base::Json& setting) const;
    void remove() const;

private:
    std::filesystem::path file_;
};

}  // namespace platform
