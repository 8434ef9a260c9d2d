// The double's subscription, download and release routes: an encrypted, gzip-compressed
// subscription on the service's subscription paths, plain files, redirects that show whether
// credentials travelled, and a release with its package.

#include <memory>
#include <mutex>

#include "app/common/platform_crypto.h"
#include "tools/fake-operator/operator.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace velquin::fake {
namespace {

// Returns the raw text after "name=" in the first matching pair, without percent-decoding; a
// missing parameter and an empty one both give "". For "/files/redirect?to=www" the result is
// "www".
std::string queryValue(const std::string& target, const std::string& name) {
    const size_t q = target.find('?');
    if (q == std::string::npos)
        return {};
    size_t i = q + 1;
    while (i < target.size()) {
        // Without a further '&' find() gives npos, the largest size_t, so the minimum is the end
        // of the target and the step past it ends the loop.
        const size_t end = std::min(target.find('&', i), target.size());
        const std::string pair = target.substr(i, end - i);
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
        i = end + 1;
    }
    return {};
}

std::string profileText(size_t bytes) {
    std::string text = "mixed-port: 7890\nproxies:\n";
    for (int n = 0; text.size() < bytes; ++n)
        text += "  - {name: node-" + std::to_string(n) +
                ", type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: p}\n";
    return text;
}

// Shared by the handlers below; a control call may change it between two downloads, so its fields
// are read and written under `mutex`.
struct DownloadState {
    std::mutex mutex;
    std::string salt = "fake-operator-salt-0001";
    bool gzip = true;
    size_t bytes = 0;  // 0: a small profile
    std::string body;  // the sealed body, made on first use
    bool wrongDigest = false;
    bool offersUpdate = false;  // a new user of the double is offered no update on each start
    std::string package = std::string("MZ velquin fake installer\n") + std::string(4096, 'p');
};

// Takes the mutex itself, which is not recursive, so a caller must not hold it. The sealed body is
// kept and served unchanged until the control route empties it.
OperatorResponse subscription(DownloadState& s) {
    std::lock_guard lock(s.mutex);
    if (s.body.empty()) {
        const std::string text = profileText(s.bytes == 0 ? 512 : s.bytes);
        // Compressed first and sealed second, because encrypted bytes hardly shrink; a client has
        // to decrypt before it unpacks.
        s.body =
            sealSubscription(s.gzip ? compressBody(text) : text, kFakeSubscriptionToken, s.salt);
    }
    OperatorResponse r;
    r.contentType = "application/octet-stream";
    r.body = s.body;
    r.headers = {{"subscription-userinfo",
                  "upload=1024; download=2048; total=10737418240; expire=1767225600"},
                 {"content-disposition",
                  "attachment; filename=\"fake.yaml\"; filename*=UTF-8''Velquin%20Fake.yaml"}};
    return r;
}

}  // namespace

// The handlers hold the state by shared_ptr, so it lives as long as the last of them. The redirect
// and update handlers hold `op` by reference, so it has to outlive their calls.
void installDownloadRoutes(FakeOperator& op) {
    auto state = std::make_shared<DownloadState>();
    auto serve = [state](const OperatorRequest&) { return subscription(*state); };
    op.route("GET", "/api/v1/client/subscribe", serve);
    op.route("GET", std::string("/s/") + kFakeSubscriptionToken, serve);
    op.route("GET", "/api/v1/user/app/subscribe", [state](const OperatorRequest& r) {
        // The whole header value must equal the session token; the two paths above answer without
        // looking at the request.
        const auto auth = r.headers.find("authorization");
        if (auth == r.headers.end() || auth->second != kFakeSessionToken)
            return OperatorResponse::error(401, "SESSION_INVALID", "Session expired");
        return subscription(*state);
    });
    // {"salt": text, "gzip": bool, "bytes": plaintext size, "update": whether a release is
    // offered, "wrong_digest": bool, "package_bytes": release package size}; the next download is
    // sealed anew.
    op.route("POST", "/__control/subscription", [state](const OperatorRequest& r) {
        // A body that is not JSON counts as an empty object: the settings stay as they are, but
        // the profile is still sealed anew.
        const base::Json j = base::tryParseJson(r.body).value_or(base::Json::object());
        std::lock_guard lock(state->mutex);
        state->salt = j.value("salt", state->salt);
        state->gzip = j.value("gzip", state->gzip);
        state->bytes = j.value("bytes", state->bytes);
        state->offersUpdate = j.value("update", state->offersUpdate);
        state->wrongDigest = j.value("wrong_digest", state->wrongDigest);
        if (const size_t size = j.value("package_bytes", size_t{0}); size > 0) {
            // A size of 10 gives "MZ " and seven 'p'. A size of 1 gives the three bytes "MZ ",
            // since replace() removes only what is there and inserts all three.
            state->package.assign(size, 'p');
            state->package.replace(0, 3, "MZ ");
        }
        state->body.clear();
        return OperatorResponse::envelope(true);
    });

    op.route("GET", "/files/profile.yaml", [](const OperatorRequest&) {
        OperatorResponse r;
        r.contentType = "text/yaml";
        r.body = profileText(256);
        return r;
    });
    op.route("GET", "/files/profile.yaml.gz", [](const OperatorRequest&) {
        OperatorResponse r;
        r.contentType = "application/octet-stream";
        r.body = compressBody(profileText(256));
        return r;
    });
    // What the last hop was sent as authorisation.
    op.route("GET", "/files/echo-auth", [](const OperatorRequest& r) {
        // A missing header is reported as null, so a test can tell it from one sent with an empty
        // value.
        const auto auth = r.headers.find("authorization");
        return OperatorResponse::envelope(
            {{"host", r.host},
             {"authorization", auth == r.headers.end() ? base::Json() : base::Json(auth->second)}});
    });
    // ?to=LABEL redirects to that host's echo; without it to this host's.
    op.route("GET", "/files/redirect", [&op](const OperatorRequest& r) {
        const std::string to = queryValue(r.target, "to");
        OperatorResponse out;
        out.status = 302;
        out.headers = {{"location", to.empty() ? std::string("/files/echo-auth")
                                               : op.origin(to) + "/files/echo-auth"}};
        return out;
    });

    op.route("GET", "/api/v1/client/app/checkUpdate", [state, &op](const OperatorRequest& r) {
        std::string digest;
        {
            // The package and the flags are read under one lock, so the digest belongs to one
            // state of them. The lock ends before the answer is built.
            std::lock_guard lock(state->mutex);
            if (!state->offersUpdate)
                return OperatorResponse::envelope({{"release", nullptr}, {"force_update", false}});
            digest = sha256Hex(state->package);
            // One more byte under the hash gives a well-formed digest that does not match the
            // package.
            if (state->wrongDigest)
                digest = sha256Hex(state->package + "x");
        }
        const std::string packageType = queryValue(r.target, "package_type");
        base::Json release = {{"platform", "windows"},
                              {"arch", "x64"},
                              {"package_type", packageType.empty() ? "setup" : packageType},
                              {"channel", "stable"},
                              {"version", "9.9.0"},
                              {"build_number", 1},
                              {"release_notes", "- Faster downloads"},
                              {"filename", "Velquin-VPN-9.9.0-windows-x64-setup.exe"},
                              {"sha256", digest},
                              {"download_url", op.origin("www") + "/downloads/velquin-9.9.0.exe"}};
        return OperatorResponse::envelope({{"release", release}, {"force_update", false}});
    });
    op.route("GET", "/downloads/velquin-9.9.0.exe", [state](const OperatorRequest&) {
        OperatorResponse r;
        r.contentType = "application/octet-stream";
        // Held while the package is copied, as a control call may replace it. A new size set
        // between the update check and this download makes the announced digest stale, so set it
        // before the check.
        std::lock_guard lock(state->mutex);
        r.body = state->package;
        return r;
    });
}

}  // namespace velquin::fake
