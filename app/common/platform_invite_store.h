#pragma once
// The invitation code that arrived with a deep link, kept for 30 days per API origin in the
// preferences and offered when the user registers. Writes run on one serial chain; the code
// in memory serves at once.

#include <QUrl>

#include <map>
#include <optional>
#include <string>

#include "app/common/preferences.h"
#include "base/shared.h"

namespace velquin {

class PlatformInviteStore {
public:
    static constexpr int64_t kLifetimeMs = 2'592'000'000;
    static constexpr int kMaxLength = 64;

    // `origin`: scheme, host and port of the API base URI, or empty.
    PlatformInviteStore(SharedPreferences* preferences, std::string origin);

    std::string key() const { return "velquin.invite.v1." + origin_; }
    base::Task<void> capture(const QUrl& link);
    base::Task<std::optional<std::string>> read();
    base::Task<void> clear();
    // {"invite_code", "invite_source"} for the request body, or empty.
    base::Task<std::map<std::string, std::string>> selection(std::string typed, bool registering);

private:
    struct Pending {
        std::string code;
        int64_t expires = 0;
    };
    static base::Task<std::optional<std::string>> readRun(PlatformInviteStore* self);
    static base::Task<std::map<std::string, std::string>> selectionRun(PlatformInviteStore* self,
                                                                       std::string typed,
                                                                       bool registering);
    base::Task<void> append(std::function<base::Task<void>()> step);
    static int64_t nowMillis();

    SharedPreferences* preferences_;
    std::string origin_;
    std::optional<Pending> pending_;
    base::Shared<void> chain_;
};

}  // namespace velquin
