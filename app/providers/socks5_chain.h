#pragma once
// The signed-in account's SOCKS5 exit chain settings: kept in secure storage per account and
// platform, allowed while the subscription is active and its plan has the chain, and handed to
// the build only for the account's own subscription profile.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/common/util/background_tasks.h"
#include "app/models/socks5_chain.h"
#include "platform/secure_storage.h"
#include "reactive/reactive.h"

namespace velquin {

// A save without an account, or of enabled settings that are not allowed or not usable;
// nothing was queued or written.
class Socks5ChainUnavailable : public std::runtime_error {
public:
    Socks5ChainUnavailable() : std::runtime_error("SOCKS5 chain is unavailable") {}
};

// The account's secure-storage key for its settings; none while signed out. Follows only the
// subscription's e-mail.
extern const reactive::Provider<std::optional<std::string>> socks5ChainStorageKeyProvider;

// The account's settings: the defaults without a key or with nothing stored;
// Socks5ChainFormatError "Invalid saved SOCKS5 chain settings" when the stored text cannot be
// read.
class Socks5Chain : public reactive::Notifier<reactive::AsyncValue<Socks5ChainConfig>>,
                    public std::enable_shared_from_this<Socks5Chain> {
public:
    reactive::AsyncValue<Socks5ChainConfig> build(reactive::Ref& ref) override;
    // Checked at once: Socks5ChainUnavailable without a key, or for enabled settings the plan
    // does not allow or that have an issue. Disabled settings can always be stored while
    // signed in. Then stored after the saves before it.
    base::Task<void> save(Socks5ChainConfig config);
    // Reads the stored value again (after a failed read), loading meanwhile.
    void reload();

private:
    using Self = std::shared_ptr<Socks5Chain>;
    static base::Task<void> load(Self self, std::string key, int64_t generation);
    static base::Task<void> saveStep(Self self, std::shared_ptr<platform::SecureStorage> storage,
                                     std::string key, Socks5ChainConfig config);

    int64_t generation_ = 0;
    SerialTaskScheduler saves_;
};
extern const reactive::NotifierProvider<Socks5Chain> socks5ChainProvider;

// True while the account has a session and an active subscription whose plan has the chain.
extern const reactive::Provider<bool> socks5ChainAllowedProvider;

// The chain as the build and the re-apply see it: whether it is allowed, and the enabled
// settings (none when disabled or not the account's profile).
struct Socks5ChainPatch {
    bool allowed = false;
    std::optional<Socks5ChainConfig> chain;
    bool operator==(const Socks5ChainPatch&) const = default;
};
// Settings that cannot be read count as enabled and unusable, so the build rejects every node.
extern const reactive::Provider<Socks5ChainPatch> socks5ChainPatchProvider;

// The settings a build of `profileId` applies: the account's, awaited while they load, when
// the profile is the account's subscription profile and the account is signed in; otherwise
// nothing (the chain stays off). Rethrows when the stored settings cannot be read.
base::Task<std::optional<Socks5ChainConfig>> socks5ChainForBuild(reactive::Container& container,
                                                                 std::optional<int64_t> profileId);

}  // namespace velquin
