#pragma once
// The app's side of the helper service: its loopback HTTP API (ping, start, stop), the core
// digest shipped beside the app in "manifest.json", and the helper's installation.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/core/desktop/core_launchers.h"
#include "app/core/desktop/helper_exception.h"
#include "app/core/desktop/helper_http.h"
#include "base/clock.h"
#include "base/task.h"

namespace velquin {

enum class HelperReadiness { ready, notReady, manifestMissing };
enum class AuthorizeCode { none, success, error };

// "coreSha256" of the manifest file: 64 lowercase hexadecimal digits, else none.
std::optional<std::string> readCoreSha256(const std::string& manifestPath);
// "manifest.json" beside the app's executable, read on a worker.
base::Task<std::optional<std::string>> readManifestCoreSha256();
// Whether the file's SHA-256 is `digest` (lowercase hexadecimal), computed on a worker.
base::Task<bool> fileMatchesSha256(std::string path, std::string digest);

// Same file under Windows rules: letter case and slash direction ignored, "." and ".."
// resolved.
bool sameWindowsPath(const std::string& a, const std::string& b);

class HelperClient final : public HelperCoreClient {
public:
    struct Options {
        HelperHttpSend send;                                               // sendHelperHttp
        std::function<uint16_t()> port;                                    // readHelperPort
        std::function<std::string()> helperPath;                           // beside the app
        std::function<base::Task<std::optional<std::string>>()> manifest;  // manifest.json
        // The executable that listens on the port (none: unknown).
        std::function<std::optional<std::string>(uint16_t)> listenerExecutable;
    };

    explicit HelperClient(Options options = {});

    // Never throws. A time-out below 1 µs answers notReady without a request.
    base::Task<HelperReadiness> readinessState(std::optional<base::Millis> timeout = std::nullopt,
                                               bool logFailure = true);
    base::Task<bool> readiness() override;
    base::Task<Started> start(std::string address, std::string sessionId) override;
    base::Task<bool> stop(std::string sessionId) override;

    // The manifest digest, cached once read non-empty ("" when missing).
    base::Task<std::string> manifestDigest();

private:
    Options options_;
    std::optional<std::string> digest_;
};

std::shared_ptr<HelperClient> helperClient();

// Launches the elevated installer; false when it could not be launched (declined).
using HelperInstaller = std::function<base::Task<bool>()>;

// Shows an error banner with the text.
using HelperBanner = std::function<void(const QString&)>;

// Checks readiness, installs the helper when it is not ready, and waits up to 6 s for it. A
// missing manifest (a damaged installation) shows "helperCorruptTip" and installs nothing.
base::Task<AuthorizeCode> registerHelperService(HelperClient& client, HelperInstaller installer,
                                                HelperBanner showErrorBanner = {});

// "install --owner-pid " + pid.
std::string helperInstallArguments(int64_t pid);

// Starts `path` elevated; true once launched (off Windows: without elevation).
bool runas(const std::string& path, const std::string& arguments, bool showWindow = true);

// Installs the helper when TUN mode needs it and it is not ready; never throws.
base::Task<AuthorizeCode> authorizeCore(HelperBanner showErrorBanner = {});

}  // namespace velquin
