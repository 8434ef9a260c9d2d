#pragma once
// QR sign-in on the desktop: ask the service for a grant, show its public part, poll its
// status and, once another signed-in device approved it, exchange it for a session that the
// account adopts. Grants and sessions of an abandoned flow are withdrawn or revoked.

#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "app/common/platform_account_records.h"
#include "base/cancellation.h"
#include "base/task.h"
#include "base/timer.h"
#include "reactive/reactive.h"

namespace velquin {

enum class PlatformQrPhase {
    idle,
    creating,
    waiting,
    scanned,
    exchanging,
    success,
    expired,
    cancelled,
    invalidated,
    needsPhoneConfirm,
    unknown,
    conflict,
    failed,
};
const char* toString(PlatformQrPhase phase);

struct PlatformQrState {
    PlatformQrPhase phase = PlatformQrPhase::idle;
    std::optional<PlatformQrCode> code;
    std::optional<QString> message;
    std::optional<std::string> failureCode;

    bool canRestart() const;
    bool operator==(const PlatformQrState&) const = default;
};

class PlatformQrLogin : public reactive::Notifier<PlatformQrState>,
                        public std::enable_shared_from_this<PlatformQrLogin> {
public:
    PlatformQrState build(reactive::Ref& ref) override;
    base::Task<void> start();
    base::Task<void> cancel();

private:
    using Self = std::shared_ptr<PlatformQrLogin>;
    static base::Task<void> startRun(Self self);
    static base::Task<void> cancelRun(Self self);
    static base::Task<void> poll(Self self, PlatformQrCode code, int64_t generation);
    static base::Task<void> exchange(Self self, PlatformQrCode code, int64_t generation);
    static base::Task<void> abandon(Self self, PlatformQrCode code);
    void schedule(const PlatformQrCode& code, int64_t generation);
    void set(PlatformQrPhase phase, std::optional<PlatformQrCode> code,
             std::optional<QString> message = std::nullopt,
             std::optional<std::string> failureCode = std::nullopt);
    bool current(int64_t generation) const { return generation == generation_ && mounted(); }

    int64_t generation_ = 0;
    std::unique_ptr<base::Timer> pollTimer_;
    std::optional<base::CancellationSource> cancel_;
    bool polling_ = false;
    bool exchanging_ = false;
};
extern const reactive::NotifierProvider<PlatformQrLogin> platformQrLoginProvider;

}  // namespace velquin
