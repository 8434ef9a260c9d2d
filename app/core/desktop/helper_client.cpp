/*
 * Talks to the helper over loopback HTTP and brings that service up when it does not answer. A
 * ping sends the manifest digest and passes only if status, protocol, reported path and the owner
 * of the port agree; start and stop accept a reply only if it repeats the session ID, and turn
 * request failures into HelperException. registerHelperService pings first, launches the installer
 * if the helper is not ready, then polls until a deadline. Transport, port, paths and manifest are
 * reached through Options, and the cached digest is reused by later pings.
 */
#include "app/core/desktop/helper_client.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/common/platform_update.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/l10n/current_localizations.h"
#include "base/delay.h"
#include "base/executor.h"
#include "base/json.h"
#include "base/worker.h"
#include "platform/elevation.h"
#include "platform/process.h"
#include "platform/tcp_owner.h"

namespace velquin {

namespace {

constexpr base::Millis kPingTimeout{2000};
constexpr base::Millis kStartTimeout{15000};
constexpr base::Millis kStopTimeout{6000};
// A budget for the whole polling loop after the installer has been launched, not for one ping.
constexpr base::Millis kInstallWait{6000};

std::string joinWindows(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\')
        return dir + name;
    return dir + "/" + name;
}

std::string defaultHelperPath() {
    return appPath().helperPath();
}

// A text body decoded as a JSON object; none for anything else.
std::optional<base::Json> mapFrom(const std::string& body) {
    auto value = base::Json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

bool isLowerHex(const std::string& text, size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string shown(const std::optional<std::string>& v) {
    return v ? *v : std::string("null");
}

// start() and stop() call this before they build a request and outside their try blocks, so a
// malformed ID is never sent and the error keeps its own code.
void checkSessionId(const std::string& sessionId) {
    if (!isLowerHex(sessionId, 32))
        throw HelperException(
            QStringLiteral("invalidSessionId"),
            QStringLiteral("Core session ID must be 128-bit lowercase hexadecimal"));
}

// Callers run requireSuccess first, so what reaches the last throw is a 2xx other than 200, such
// as 204. Both errors keep the raw body as details.
base::Json responseMap(const HelperHttpReply& reply, const std::string& word) {
    if (reply.status == 200) {
        if (auto map = mapFrom(reply.body))
            return *map;
        throw HelperException(
            QStringLiteral("invalidResponse"),
            QString::fromStdString("Helper returned an invalid " + word + " response"),
            nlohmann::json(reply.body));
    }
    throw HelperException(
        QStringLiteral("unexpectedStatus"),
        QString::fromStdString("Helper " + word + " returned HTTP " + std::to_string(reply.status)),
        nlohmann::json(reply.body));
}

// The helper's own code passes through only if "code" and "message" are both strings. Anything
// else, such as no reply at all or a plain-text 500 body, becomes transportError.
HelperException fromHttpError(const HelperHttpError& error, const std::string& word) {
    if (error.reply()) {
        if (auto map = mapFrom(error.reply()->body)) {
            auto code = map->find("code");
            auto message = map->find("message");
            if (code != map->end() && code->is_string() && message != map->end() &&
                message->is_string()) {
                std::optional<nlohmann::json> details;
                auto d = map->find("details");
                if (d != map->end() && !d->is_null())
                    details = nlohmann::json::parse(d->dump());
                return HelperException(QString::fromStdString(code->get<std::string>()),
                                       QString::fromStdString(message->get<std::string>()),
                                       details);
            }
        }
    }
    return HelperException(QStringLiteral("transportError"),
                           QString::fromStdString("Helper " + word + " request failed"),
                           nlohmann::json(std::string("HttpError: ") + error.what()));
}

// Only 2xx replies pass; others become the error that carries them.
HelperHttpReply requireSuccess(HelperHttpReply reply) {
    if (reply.status < 200 || reply.status > 299)
        throw HelperHttpError("helper answered HTTP " + std::to_string(reply.status), reply);
    return reply;
}

std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep isalnum defined and the table index within 0 to 15 above 127: 0xE9 gives
    // hex[14] and hex[9], so "%E9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> readCoreSha256(const std::string& manifestPath) {
    try {
        std::ifstream in(manifestPath, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions off, malformed text yields a discarded value, so a broken file gives
        // none just as a missing one does.
        auto json = base::Json::parse(text.str(), nullptr, false);
        if (json.is_discarded() || !json.is_object())
            return std::nullopt;
        auto it = json.find("coreSha256");
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        const auto& value = it->get_ref<const std::string&>();
        if (!isLowerHex(value, 64))
            return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

base::Task<std::optional<std::string>> readManifestCoreSha256() {
    std::string path = joinWindows(appPath().executableDirPath(), "manifest.json");
    auto job = [path] { return readCoreSha256(path); };
    co_return co_await base::onWorker(std::move(job));
}

base::Task<bool> fileMatchesSha256(std::string path, std::string digest) {
    // Without a digest there is no match and the file is not read. A file that cannot be hashed is
    // likewise a mismatch, not an error.
    if (digest.empty())
        co_return false;
    std::string actual;
    try {
        // The path is UTF-8, as the app's folders give it.
        actual =
            co_await fileSha256(std::filesystem::path(std::u8string(path.begin(), path.end())));
    } catch (const std::exception&) {
        co_return false;
    }
    co_return actual == digest;
}

// Works on the text alone, so links are not followed: "C:\App\..\Helper.exe" becomes
// "c:/app/../helper.exe", then "c:/helper.exe". Slashes must be unified before lexically_normal,
// which off Windows does not split at a backslash. An empty path equals nothing, not even another
// empty one, so an unknown path cannot pass a check.
bool sameWindowsPath(const std::string& a, const std::string& b) {
    auto normal = [](std::string p) {
        for (auto& c : p) {
            c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return std::filesystem::path(p).lexically_normal().generic_string();
    };
    return !a.empty() && normal(a) == normal(b);
}

// Functions left empty get the real implementation, so the methods can call them unchecked and a
// caller can replace just one.
HelperClient::HelperClient(Options options) : options_(std::move(options)) {
    if (!options_.send)
        options_.send = &sendHelperHttp;
    if (!options_.port)
        options_.port = &readHelperPort;
    if (!options_.helperPath)
        options_.helperPath = &defaultHelperPath;
    if (!options_.manifest)
        options_.manifest = &readManifestCoreSha256;
    if (!options_.listenerExecutable)
        options_.listenerExecutable = &platform::loopbackListenerExecutable;
}

// Only a non-empty digest is cached. A missing or unreadable manifest gives "" and is tried again
// on the next call, so one that appears later is picked up; a change after a successful read is
// not.
base::Task<std::string> HelperClient::manifestDigest() {
    if (digest_)
        co_return *digest_;
    std::string digest;
    try {
        digest = (co_await options_.manifest()).value_or("");
    } catch (...) {
        digest.clear();
    }
    if (!digest.empty())
        digest_ = digest;
    co_return digest;
}

// The first check that fails decides the answer. A missing manifest has its own result because
// registerHelperService then installs nothing; the other failures become notReady, with the cause
// only in the log.
base::Task<HelperReadiness> HelperClient::readinessState(std::optional<base::Millis> timeout,
                                                         bool logFailure) {
    auto warn = [logFailure](const std::string& text) {
        if (logFailure)
            commonPrint.log(text, base::LogLevel::warning);
    };
    if (timeout && *timeout < base::Millis(1))
        co_return HelperReadiness::notReady;
    std::string digest = co_await manifestDigest();
    if (digest.empty()) {
        warn("Core manifest is missing or invalid");
        co_return HelperReadiness::manifestMissing;
    }
    // The receive time-out stands in for the deadline when that is the shorter one.
    const bool deadlineBound = timeout && *timeout < kPingTimeout;
    // With 700 ms left the ping gets 700 ms; with 3000 ms left it gets the usual 2000 ms.
    HelperHttpRequest request{"GET", "/ping?coreSha256=" + urlEncode(digest), "", options_.port(),
                              deadlineBound ? *timeout : kPingTimeout};
    // Copied out because the request is moved into send, and the owner check below must ask about
    // the very port that was pinged.
    const uint16_t port = request.port;
    HelperHttpReply reply;
    std::string failure;
    try {
        reply = co_await options_.send(std::move(request));
    } catch (const std::exception& e) {
        // The search relies on the time-out text written by sendBlocking. Rewording it there would
        // change this log line but not the result.
        failure = deadlineBound && std::string(e.what()).find("in time") != std::string::npos
                      ? std::string("helper ping deadline exceeded")
                      : std::string(e.what());
    }
    if (!failure.empty()) {
        warn("helper ping failed: " + failure);
        co_return HelperReadiness::notReady;
    }
    const std::string protocol = shown(reply.protocol);
    if (reply.status == 200) {
        if (reply.protocol != std::optional<std::string>("8")) {
            warn("helper protocol mismatch: " + protocol);
            co_return HelperReadiness::notReady;
        }
        QString body = QString::fromStdString(reply.body).trimmed();
        const std::string expected = options_.helperPath();
        if (!sameWindowsPath(body.toStdString(), expected)) {
            warn("helper executable path mismatch");
            co_return HelperReadiness::notReady;
        }
        // The answer names our helper; make sure our helper is who gave it.
        auto owner = options_.listenerExecutable(port);
        if (!owner || !sameWindowsPath(*owner, expected)) {
            warn("helper port is not owned by the helper beside the app");
            co_return HelperReadiness::notReady;
        }
        co_return HelperReadiness::ready;
    }
    if (reply.status == 409) {
        auto map = mapFrom(reply.body);
        // Without a JSON object there is no iterator to take, so an empty one stands in; the test
        // below must check map before it touches code.
        auto code = map ? map->find("code") : base::Json::iterator{};
        if (map && code != map->end() && *code == "coreSha256Mismatch") {
            warn("Helper Core SHA256 mismatch");
        } else if (reply.protocol == std::optional<std::string>("8")) {
            warn("helper could not access the Core executable");
        } else {
            warn("helper returned an unrecognized conflict (protocol " + protocol + ")");
        }
        co_return HelperReadiness::notReady;
    }
    warn("helper ping returned HTTP " + std::to_string(reply.status) + " (protocol " + protocol +
         ")");
    co_return HelperReadiness::notReady;
}

base::Task<bool> HelperClient::readiness() {
    co_return co_await readinessState() == HelperReadiness::ready;
}

base::Task<HelperCoreClient::Started> HelperClient::start(std::string address,
                                                          std::string sessionId) {
    checkSessionId(sessionId);
    base::Json body = {{"address", address}, {"sessionId", sessionId}};
    HelperHttpRequest request{"POST", "/start", body.dump(), options_.port(), kStartTimeout};
    std::optional<HelperException> error;
    Started started;
    try {
        auto reply = requireSuccess(co_await options_.send(std::move(request)));
        auto map = responseMap(reply, "start");
        auto sid = map.find("sessionId");
        auto pid = map.find("pid");
        // The echoed session ID ties the reply to this request. A pid that is zero, negative, text
        // or a fraction is refused.
        if (sid == map.end() || *sid != sessionId || pid == map.end() ||
            !pid->is_number_integer() || pid->get<int64_t>() <= 0) {
            throw HelperException(QStringLiteral("invalidResponse"),
                                  QStringLiteral("Helper returned an invalid start response"));
        }
        started = {sessionId, pid->get<int64_t>()};
    } catch (const HelperException& e) {
        // This handler must precede the one for std::exception, a base of HelperException;
        // otherwise invalidResponse would turn into transportError.
        error = e;
    } catch (const HelperHttpError& e) {
        error = fromHttpError(e, "start");
    } catch (const std::exception& e) {
        error = HelperException(QStringLiteral("transportError"),
                                QStringLiteral("Unable to start Core through Helper"),
                                nlohmann::json(std::string(e.what())));
    }
    if (error)
        throw *error;
    co_return started;
}

// True means the helper stopped the session, false that it reported the session as not running;
// neither is an error.
base::Task<bool> HelperClient::stop(std::string sessionId) {
    checkSessionId(sessionId);
    base::Json body = {{"sessionId", sessionId}};
    HelperHttpRequest request{"POST", "/stop", body.dump(), options_.port(), kStopTimeout};
    std::optional<HelperException> error;
    bool stopped = false;
    try {
        auto reply = requireSuccess(co_await options_.send(std::move(request)));
        auto map = responseMap(reply, "stop");
        auto sid = map.find("sessionId");
        auto flag = map.find("stopped");
        auto reason = map.find("reason");
        bool valid =
            sid != map.end() && *sid == sessionId && flag != map.end() && flag->is_boolean();
        // Two shapes are accepted: stopped true with no "reason" key, and stopped false with
        // reason "notRunning". Even a null reason beside stopped true is rejected, as the key's
        // presence is what counts.
        if (valid && flag->get<bool>() && reason == map.end()) {
            stopped = true;
        } else if (valid && !flag->get<bool>() && reason != map.end() && *reason == "notRunning") {
            stopped = false;
        } else {
            throw HelperException(QStringLiteral("invalidResponse"),
                                  QStringLiteral("Helper returned an invalid stop response"));
        }
    } catch (const HelperException& e) {
        error = e;
    } catch (const HelperHttpError& e) {
        std::optional<base::Json> map;
        if (e.reply() && e.reply()->status == 409)
            map = mapFrom(e.reply()->body);
        auto reason = map ? map->find("reason") : base::Json::iterator{};
        // On a 409 with a textual reason, the reason itself becomes the error code and the whole
        // body the details. Otherwise the general mapping applies, which looks for "code" and
        // "message".
        if (map && reason != map->end() && reason->is_string()) {
            error =
                HelperException(QString::fromStdString(reason->get<std::string>()),
                                QStringLiteral("Helper refused to stop the requested Core session"),
                                nlohmann::json::parse(map->dump()));
        } else {
            error = fromHttpError(e, "stop");
        }
    } catch (const std::exception& e) {
        error = HelperException(QStringLiteral("transportError"),
                                QStringLiteral("Unable to stop Core through Helper"),
                                nlohmann::json(std::string(e.what())));
    }
    if (error)
        throw *error;
    co_return stopped;
}

std::shared_ptr<HelperClient> helperClient() {
    // Callers share one client and thus one cached digest. The pointer is never deleted, so the
    // client still exists while static objects are destroyed at exit.
    static auto* client = new std::shared_ptr<HelperClient>(std::make_shared<HelperClient>());
    return *client;
}

std::string helperInstallArguments(int64_t pid) {
    return "install --owner-pid " + std::to_string(pid);
}

// Answers none when the helper was already ready, success when it became ready after an
// installation launched here, and error otherwise. The client is held by reference and must
// outlive the task.
base::Task<AuthorizeCode> registerHelperService(HelperClient& client, HelperInstaller installer,
                                                HelperBanner showErrorBanner) {
    auto state = co_await client.readinessState();
    if (state == HelperReadiness::manifestMissing) {
        commonPrint.log(
            "Core manifest is missing or invalid; Helper service unavailable, falling back to "
            "direct Core",
            base::LogLevel::warning);
        if (showErrorBanner) {
            showErrorBanner(currentAppLocalizations().helperCorruptTip());
        }
        co_return AuthorizeCode::error;
    }
    if (state == HelperReadiness::ready) {
        commonPrint.log("helper service is ready");
        co_return AuthorizeCode::none;
    }
    commonPrint.log("helper service is unavailable, requesting elevated installation",
                    base::LogLevel::warning);
    bool launched = false;
    try {
        // An empty installer leaves launched false and one that throws counts as not launched, so
        // both end in the same error.
        if (installer) {
            launched = co_await installer();
        }
    } catch (...) {
        launched = false;
    }
    if (!launched) {
        commonPrint.log("failed to launch elevated helper installation", base::LogLevel::error);
        co_return AuthorizeCode::error;
    }
    auto& clock = base::Executor::current().clock();
    // Set after the installer call has returned, so the time that call took does not eat into the
    // wait.
    const auto deadline = clock.now() + kInstallWait;
    bool ready = false;
    while (true) {
        auto left = std::chrono::duration_cast<base::Millis>(deadline - clock.now());
        if (left <= base::Millis(0))
            break;
        // Logging is off because failed pings are expected while the service is coming up. If
        // pings fail at once, they go out at about 0, 1, 2, 3, 4 and 5 seconds, and the last pause
        // reaches the deadline at 6.
        const HelperReadiness now = co_await client.readinessState(left, false);
        if (now == HelperReadiness::ready) {
            ready = true;
            break;
        }
        // Read again because the ping itself took time. With 400 ms left the pause is 400 ms, not
        // 1000, so it does not run past the deadline.
        left = std::chrono::duration_cast<base::Millis>(deadline - clock.now());
        if (left <= base::Millis(0))
            break;
        co_await base::delay(std::min(left, base::Millis(1000)));
    }
    if (ready) {
        commonPrint.log("helper service installation completed");
        co_return AuthorizeCode::success;
    }
    commonPrint.log("helper service did not become ready after installation",
                    base::LogLevel::error);
    co_return AuthorizeCode::error;
}

bool runas(const std::string& path, const std::string& arguments, bool showWindow) {
    const long result = platform::runElevated(path, arguments, showWindow);
    commonPrint.log(
        "windows runas: " + path + " " + arguments + " resultCode:" + std::to_string(result),
        base::LogLevel::warning);
    // Follows the ShellExecute convention, where values up to 32 are errors: 5 gives false and 42
    // gives true.
    return result > 32;
}

base::Task<AuthorizeCode> authorizeCore(HelperBanner showErrorBanner) {
    // The pid handed to the installer is this app's own. runas reports just the launch, which is
    // why registerHelperService goes on to poll for the result.
    HelperInstaller installer = []() -> base::Task<bool> {
        co_return runas(appPath().helperPath(),
                        helperInstallArguments(platform::currentProcessId()), false);
    };
    co_return co_await registerHelperService(*helperClient(), std::move(installer),
                                             std::move(showErrorBanner));
}

}  // namespace velquin
