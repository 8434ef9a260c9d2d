#pragma once
// Google sign-in on the desktop: PKCE (S256) with a loopback redirect. The service hands out
// the Google authorization URL; the app checks it, opens it in the browser and takes the code
// on a one-shot HTTP server bound to 127.0.0.1, which answers with a self-contained page.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/common/platform_account_api.h"
#include "base/clock.h"

namespace velquin {

// No code arrived in time; the caller may offer to try again.
class GoogleSignInTimeout : public std::runtime_error {
public:
    explicit GoogleSignInTimeout(const std::string& message) : std::runtime_error(message) {}
};

enum class GoogleCallbackState { received, cancelled, invalid };
const char* toString(GoogleCallbackState state);

std::string googleCallbackPage(const std::optional<std::string>& logoDataUri,
                               const std::string& nonce, GoogleCallbackState state);

class PlatformGoogleAuth {
public:
    using OpenBrowser = std::function<base::Task<bool>(std::string url)>;
    using ShowClient = std::function<base::Task<void>()>;

    static constexpr int64_t kWaitMs = 180'000;
    // The browser launcher is asked at most this often per sign-in.
    static constexpr int kOpenAttempts = 3;

    PlatformGoogleAuth(OpenBrowser openBrowser, ShowClient showClient,
                       base::Millis wait = base::Millis(kWaitMs));

    // {"challenge", "code", "code_verifier", "flow", "accepted_terms"}. Needs the Qt event loop
    // (the loopback server is a QTcpServer).
    base::Task<base::Json> authorize(std::shared_ptr<PlatformAccountApi> api, base::Json fields,
                                     base::CancellationToken cancel, bool acceptedTerms,
                                     bool registering);

    // Opens a URL with the desktop's URL launcher.
    static base::Task<bool> openWithDesktop(std::string url);

private:
    OpenBrowser openBrowser_;
    ShowClient showClient_;
    base::Millis wait_;
};

// Whether the service's authorization URL is Google's, for this state, redirect and challenge.
bool acceptableGoogleAuthorizationUrl(const std::string& url, const std::string& state,
                                      const std::string& redirectUri,
                                      const std::string& codeChallenge);

}  // namespace velquin
