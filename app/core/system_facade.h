#pragma once
// Process-wide platform services of start-up and the command layer: the Windows version,
// the core's authorisation for TUN mode, and the start-up crash-loop guard (switched off).

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/desktop/helper_client.h"
#include "base/task.h"

namespace velquin {

class System {
public:
    // The Windows major version; 0 when it cannot be read as a number (and off Windows,
    // where there is none).
    base::Task<int64_t> init();
    // A damaged installation is shown through `showErrorBanner`.
    base::Task<AuthorizeCode> authorizeCore(HelperBanner showErrorBanner = {});
    base::Task<void> exit() { co_return; }
    base::Task<void> back() { co_return; }
};

// ("system" itself is the C library's.)
System& systemFacade();

enum class BootRecovery { none };

struct BootDecision {
    BootRecovery recovery = BootRecovery::none;
    int64_t failures = 0;
    std::optional<int64_t> profile;
    bool confirmed = false;

    bool operator==(const BootDecision&) const = default;
    std::string toString() const;
};

class BootGuard {
public:
    bool enabled() const { return false; }
    // The same decision for any profile, every time; reads and writes nothing.
    base::Task<BootDecision> evaluate(std::optional<int64_t> profileId);
};

BootGuard& bootGuard();

}  // namespace velquin
