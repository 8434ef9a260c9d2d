#pragma once
// "Continue with Google" below the sign-in and registration forms: the browser authorisation
// with a loopback callback, its exchange with the service (retried with a growing back-off
// while nobody completes it in the browser, a bounded number of times), the mailed code when
// the service links the Google account to an existing e-mail account, and the hand-over of
// the session or of a device-limit answer to the account.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/common/platform_google_auth.h"
#include "app/common/platform_invite_store.h"
#include "engine/views/framework.h"
#include "reactive/reactive.h"

namespace velquin {

// The browser authorisation (PlatformGoogleAuth::authorize); by default in the desktop's
// browser.
using PlatformGoogleAuthorize = std::shared_ptr<const std::function<base::Task<base::Json>(
    std::shared_ptr<PlatformAccountApi> api, base::Json fields, base::CancellationToken cancel,
    bool acceptedTerms, bool registering)>>;
extern const reactive::Provider<PlatformGoogleAuthorize> platformGoogleAuthProvider;

// The captured invitation code of the current service origin, opened on first use.
using PlatformInviteStoreOpener =
    std::shared_ptr<const std::function<base::Task<std::shared_ptr<PlatformInviteStore>>()>>;
extern const reactive::Provider<PlatformInviteStoreOpener> platformInviteStoreProvider;

// Opens an address in the external browser; false when it could not. Only http and https
// addresses with a host reach the launcher.
using PlatformExternalBrowser = std::shared_ptr<const std::function<base::Task<bool>(QString)>>;
extern const reactive::Provider<PlatformExternalBrowser> platformExternalBrowserProvider;

class PlatformGoogleLogin final : public engine::StatefulView {
public:
    struct Options {
        bool registration = false;
        bool termsAccepted = false;
        bool disabled = false;
        QString inviteCode;
        std::function<void()> onSignedIn;
        std::function<void(bool)> onBusy;
        // Absent: an invitation-code error shows as the control's message.
        std::function<void(std::optional<QString>)> onInviteError;
    };
    explicit PlatformGoogleLogin(Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    // A press tries authorisations until one succeeds or the user cancels; the waits between
    // them double from 2 s up to 32 s.
    static constexpr int64_t kCodeCooldownMs = 60'000;
    static int64_t backoffMs(int attempt) { return int64_t(2000) << std::min(attempt, 4); }
};

}  // namespace velquin
