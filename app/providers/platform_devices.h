/*
 * Declares the device list's state and the notifier that fills it through refresh() and revoke().
 * Both do their work in static coroutines that share ownership of the notifier, so it outlives a
 * pending call even if others let go of it.
 */
#pragma once
// The signed-in account's devices with the device quota, and the removal of another device.
// Follows the account: a new e-mail empties the list and loads it again.

#include <QString>

#include <memory>
#include <optional>

#include "app/common/platform_account_records.h"
#include "base/cancellation.h"
#include "base/shared.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

struct PlatformDevicesState {
    std::optional<PlatformDeviceSummary> summary;
    bool loading = false;
    std::optional<QString> message;
    // Set while a removal is running; another revoke() is refused as long as it has a value.
    std::optional<int64_t> revokingId;
    std::optional<int64_t> loadedAt;  // wall-clock milliseconds
    bool operator==(const PlatformDevicesState&) const = default;
};

// gone means the service didn't know the device; failed also covers calls refused before anything
// was sent.
enum class PlatformDeviceRemoval { removed, gone, failed };

class PlatformDevices : public reactive::Notifier<PlatformDevicesState>,
                        public std::enable_shared_from_this<PlatformDevices> {
public:
    PlatformDevicesState build(reactive::Ref& ref) override;
    base::Task<void> refresh();
    base::Task<PlatformDeviceRemoval> revoke(int64_t id);

private:
    using Self = std::shared_ptr<PlatformDevices>;
    static base::Task<void> load(Self self, std::string token, int64_t generation);
    static base::Task<void> loadAndForget(Self self, std::string token, int64_t generation);
    static base::Task<PlatformDeviceRemoval> revokeRun(Self self, int64_t id);
    std::optional<std::string> token();
    // Tells a coroutine, after an await, whether its result may still be written.
    bool current(int64_t generation) const { return generation == generation_ && mounted(); }

    int64_t generation_ = 0;
    std::optional<base::CancellationSource> cancel_;
    // Holds the running load so that further refresh() calls wait for it.
    std::optional<base::Shared<void>> inFlight_;
};
extern const reactive::NotifierProvider<PlatformDevices> platformDevicesProvider;

}  // namespace velquin
