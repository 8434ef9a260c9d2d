// libcurl behind HttpClient: one process-wide I/O thread drives a curl multi handle; callers
// resume on their own executor through a Completer.

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "app/common/net/developer_trust.h"
#include "app/common/net/http_client.h"
#include "app/common/net/trust_anchors.h"
#include "base/completer.h"
#include "base/executor.h"
#include "base/strings.h"

namespace velquin::net {
namespace {

using Steady = std::chrono::steady_clock;
using Type = HttpClientException::Type;

// Packs the failure as an exception_ptr rather than throwing it, because errors arise on the I/O
// thread and have to travel inside an Outcome to the coroutine in send, which rethrows them there.
std::exception_ptr clientError(Type type, std::string message,
                               std::optional<TransportError> transport = std::nullopt) {
    return std::make_exception_ptr(HttpClientException(
        {type, QString::fromStdString(message), std::nullopt, std::move(transport)}));
}

// Declared ahead of Engine because ~ClientShared needs it, while the definition needs the complete
// Engine class.
void releaseShare(CURLSH* share);

// The system's roots, read once and again a day later, as curl's own cache does. I/O thread
// only.
struct SystemTrust {
    std::shared_ptr<const SystemRoots> roots;
    Steady::time_point loadedAt;
    // 0 means nothing has been loaded yet. Each load adds one, and the caches built from these
    // roots compare it with the number they were built under to see whether they are stale.
    uint64_t generation = 0;
};

// Roots loaded at hour 0 are still returned at hour 23; the first call at hour 24 or later reads
// them again and moves the generation from 1 to 2. Nothing reloads on a timer, so a process
// without new transfers keeps the old set. The returned reference is to the static itself, so its
// contents change with a later reload.
const SystemTrust& systemTrust() {
    static SystemTrust trust;
    const auto now = Steady::now();
    if (trust.generation != 0 && now - trust.loadedAt < std::chrono::hours(24))
        return trust;
    // A new object replaces the old one instead of being filled in place: clients whose store was
    // built from the earlier roots still hold those through their own shared_ptr.
    trust.roots = std::make_shared<const SystemRoots>(curlTrustLocations());
    trust.loadedAt = now;
    ++trust.generation;
    return trust;
}

// A client's own roots, parsed once for every client that adds the same text (each of the
// app's clients adds the core's bundle). I/O thread only.
std::shared_ptr<const ExtraRoots> extraRootsFor(const std::string& pem, const SystemTrust& trust) {
    // Weak pointers, so the cache does not keep roots alive: they go when the last client that
    // uses them goes, and the next call sweeps out the dead entry.
    static std::map<PemDigest, std::weak_ptr<const ExtraRoots>> parsed;
    static uint64_t generation = 0;
    // The parsed extras were made against one particular set of system roots, so a reload of those
    // invalidates every entry, even the ones still in use elsewhere.
    if (generation != trust.generation) {
        parsed.clear();
        generation = trust.generation;
    }
    std::erase_if(parsed, [](const auto& entry) { return entry.second.expired(); });
    // For an unseen digest operator[] inserts an empty weak_ptr, whose lock() gives null and so
    // leads to parsing. The reference stays valid until the assignment below because nothing
    // touches the map in between.
    std::weak_ptr<const ExtraRoots>& kept = parsed[digestOf(pem)];
    std::shared_ptr<const ExtraRoots> roots = kept.lock();
    if (!roots) {
        roots = std::make_shared<const ExtraRoots>(pem, *trust.roots);
        kept = roots;
    }
    return roots;
}

// Each client keeps its own connection pool: a connection opened under one client's trust
// (extra roots, a certificate callback that accepted) is never reused by another client.
struct ClientShared {
    // Owned jointly by the client and by each of its transfers, so the options, pool and store
    // outlive a client that is destroyed while requests are still running.
    explicit ClientShared(CurlClientOptions o) : options(std::move(o)) {}
    ~ClientShared() {
        // The last owner may let go on any thread, so the pool is handed to the I/O thread.
        // releaseShare takes the engine's mutex_, therefore a Transfer or client must not be
        // dropped while that mutex is held. The store can be freed right here: it is reference
        // counted, and a null one is ignored.
        if (share != nullptr)
            releaseShare(share);
        X509_STORE_free(store);
    }
    ClientShared(const ClientShared&) = delete;
    ClientShared& operator=(const ClientShared&) = delete;

    // The system roots and the extra ones, built once for all of this client's connections:
    // reading the whole CA bundle for every connection held the I/O thread long enough (a
    // third of a second under sanitizers) to spend other transfers' connect time-outs.
    // I/O thread only.
    X509_STORE* trustStore() const {
        const SystemTrust& trust = systemTrust();
        // A matching generation means the store still reflects the current system roots. After a
        // daily reload the next transfer of each client rebuilds its store once.
        if (store != nullptr && storeGeneration == trust.generation)
            return store;
        // This drops only the client's own reference. Connections set up earlier took theirs in
        // sslContextCallback and go on with the old store.
        X509_STORE_free(store);
        system = trust.roots;
        extra =
            options.extraRootsPem.empty() ? nullptr : extraRootsFor(options.extraRootsPem, trust);
        store = makeTrustStore(*system, extra.get());
        storeGeneration = trust.generation;
        return store;
    }

    // The pool is made by the first transfer, on the I/O thread: a client made before the
    // first frame (start-up makes several) would otherwise open libcurl on the UI thread.
    // I/O thread only.
    CURLSH* pool() const {
        if (share == nullptr) {
            // No lock callbacks are set on the share, which holds only as long as every use of it
            // stays on the I/O thread.
            share = curl_share_init();
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        }
        return share;
    }

    CurlClientOptions options;
    // These are mutable because transfers hold the client as const, yet the first of them has to
    // fill in the pool and the store.
    mutable CURLSH* share = nullptr;
    mutable X509_STORE* store = nullptr;
    mutable uint64_t storeGeneration = 0;
    mutable std::shared_ptr<const SystemRoots> system;
    mutable std::shared_ptr<const ExtraRoots> extra;
};

using Outcome = std::variant<HttpResponse, std::exception_ptr>;

// State of one request. libcurl holds raw pointers to this object, its error buffer and its body,
// so it must neither move nor die before finish has cleaned up the easy handle; the shared_ptr in
// active_ sees to that.
struct Transfer {
    uint64_t id = 0;
    uint64_t clientId = 0;
    HttpRequest request;
    std::shared_ptr<const ClientShared> client;
    std::function<void(Outcome)> finish;  // called once, on the I/O thread

    // I/O thread only.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    HttpResponse response;
    // These flags record why a callback stopped the transfer, since curl's result code alone does
    // not tell one refusal from another.
    bool tooLarge = false;
    bool sinkRefused = false;
    bool peerRefused = false;
    uint64_t received = 0;
    // Set by checkTimers once the connection is ready for the request. Until then only curl's
    // connect time-out applies.
    bool connected = false;
    Steady::time_point lastActivity;
    curl_off_t lastUploaded = 0;
    // Set only by checkTimers, and read by outcomeOf ahead of the curl code, so that a send or
    // receive time-out is not reported as a connect time-out.
    std::optional<Type> timedOut;
    std::string error;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// The slot under which an SSL_CTX carries its Transfer. The static registers it once for the
// process; the callback that stores the pointer and the one that reads it must use the same
// number.
int sslIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

std::string nameOf(X509_NAME* name) {
    if (name == nullptr)
        return {};
    // A longer name is cut to fit, terminator included, so the text is meant for display and not
    // for comparing certificates.
    char buffer[512];
    X509_NAME_oneline(name, buffer, sizeof buffer);
    return buffer;
}

// OpenSSL calls this for each step of checking the chain. Steps that passed go straight through; a
// failed one is put to the client's badCertificate callback, which can therefore be asked more
// than once in a handshake and about a certificate other than the server's own.
int verifyCallback(int preverified, X509_STORE_CTX* store) {
    if (preverified == 1)
        return 1;
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* transfer =
        ssl ? static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), sslIndex()))
            : nullptr;
    if (transfer == nullptr || !transfer->client->options.badCertificate)
        return 0;
    // Borrowed from the store context, so it is not freed here. It can be null, in which case the
    // callback gets empty certificate fields along with the host and port.
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    CertificateInfo info;
    if (cert != nullptr) {
        info.subject = nameOf(X509_get_subject_name(cert));
        info.issuer = nameOf(X509_get_issuer_name(cert));
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // The data pointer leads into the BIO's own memory, so the text has to be copied before
        // BIO_free.
        info.pem.assign(data, static_cast<size_t>(n));
        BIO_free(bio);
    }
    char* effective = nullptr;
    // The effective URL is the one being fetched now. After a redirect it names the new host,
    // which is the one whose certificate is being judged.
    curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effective);
    if (CURLU* u = curl_url(); u != nullptr) {
        if (effective != nullptr && curl_url_set(u, CURLUPART_URL, effective, 0) == CURLUE_OK) {
            char* host = nullptr;
            char* port = nullptr;
            if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
                info.host = host;
            // With CURLU_DEFAULT_PORT a URL that names no port still yields its scheme's, so an
            // https URL gives 443.
            if (curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
                info.port = std::atoi(port);
            curl_free(host);
            curl_free(port);
        }
        curl_url_cleanup(u);
    }
    bool accepted = false;
    // An exception must not unwind through OpenSSL's C frames, so a callback that throws counts as
    // a refusal.
    try {
        accepted = transfer->client->options.badCertificate(info);
    } catch (...) {
        accepted = false;
    }
    if (accepted)
        X509_STORE_CTX_set_error(store, X509_V_OK);
    return accepted ? 1 : 0;
}

// curl calls this with a fresh SSL_CTX before the handshake. It swaps in the client's store and,
// only for clients that have a badCertificate callback, routes failed checks to verifyCallback.
CURLcode sslContextCallback(CURL*, void* sslCtx, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    const auto& options = transfer->client->options;
    X509_STORE* store = transfer->client->trustStore();
    // SSL_CTX_set_cert_store takes over one reference and releases it with the context. Without
    // the extra one, the end of the first connection would free the store the client still points
    // to.
    X509_STORE_up_ref(store);
    SSL_CTX_set_cert_store(ctx, store);
    if (options.badCertificate) {
        SSL_CTX_set_ex_data(ctx, sslIndex(), transfer);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, verifyCallback);
    }
    return CURLE_OK;
}

// Runs once a connection to the server stands, before the request goes out.
int prereqCallback(void* user, char* primaryIp, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    bool allowed = false;
    try {
        // allowPeer is called without a test for being set, because start installs this callback
        // only when it is. With redirects it is asked again for each request, so every hop's
        // address is judged.
        allowed = t->request.allowPeer(primaryIp != nullptr ? std::string(primaryIp) : "");
    } catch (...) {
        allowed = false;
    }
    if (!allowed) {
        t->peerRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// The most a body reserves ahead of arriving when the request sets no cap.
constexpr uint64_t kMaxReserve = uint64_t{64} << 20;
// Past this a capped body of unknown length stops growing step by step.
constexpr uint64_t kGrowInPlaceFrom = uint64_t{1} << 20;

// Returning anything other than n makes curl abort the transfer, so both refusals set their flag
// first and then return 0. A successful call takes the whole chunk, either into the sink or into
// the response body.
size_t writeCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const uint64_t cap = t->request.maxBodyBytes;
    // A cap of 0 means no limit. With a cap of 100 and 90 bytes received, a chunk of 10 is taken
    // and one of 20 is refused whole. The count covers bytes given to the sink too, although those
    // are not stored.
    if (cap > 0 && t->received + n > cap) {
        t->tooLarge = true;
        return 0;
    }
    t->received += n;
    t->lastActivity = Steady::now();
    if (t->request.bodySink) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        // Only a 2xx body goes to the sink. Any other status falls through and is collected in the
        // response, so the caller can read an error page without it landing in the sink's output.
        if (status >= 200 && status <= 299) {
            curl_off_t total = -1;
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            bool kept = false;
            try {
                // The sink gets 0 as the total when the server announced no length.
                kept = t->request.bodySink(std::string_view(data, n),
                                           total > 0 ? static_cast<uint64_t>(total) : 0);
            } catch (...) {
                kept = false;
            }
            if (!kept) {
                t->sinkRefused = true;
                return 0;
            }
            return n;
        }
    }
    if (t->response.body.empty()) {
        // One allocation for an announced length: growing a large body step by step copies
        // it again and again. A length past the cap is refused above once it arrives.
        curl_off_t total = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        const uint64_t announced = total > 0 ? static_cast<uint64_t>(total) : 0;
        // The announced length is the server's word, so the reservation is bounded: 200 MiB
        // announced without a cap reserves 64 MiB, and 10 MiB announced under a 4 MiB cap reserves
        // 4 MiB. If the announced length fits in this chunk, nothing is reserved ahead.
        const uint64_t limit = cap > 0 ? cap : kMaxReserve;
        if (announced > n)
            t->response.body.reserve(static_cast<size_t>(std::min(announced, limit)));
    }
    std::string& body = t->response.body;
    // With a 16 MiB cap, the first chunk that takes the body past 1 MiB and past its capacity
    // reserves all 16 MiB. That can happen only once, since the check at the top keeps the size
    // within the cap.
    if (cap > 0 && body.size() + n > body.capacity() && body.size() + n > kGrowInPlaceFrom) {
        // A long body of unknown length: room for all it may hold, at once. Growing it step by
        // step keeps freed steps around, over twice the cap at the end; untouched room costs
        // no memory until it is written.
        body.reserve(static_cast<size_t>(cap));
    }
    body.append(data, n);
    return n;
}

// curl passes one header line per call, not null-terminated, so the view is bounded by n.
// "Content-Type: text/html\r\n" is stored as "content-type" and "text/html".
size_t headerCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    t->lastActivity = Steady::now();
    if (line.rfind("HTTP/", 0) == 0) {
        // Only the last response's headers are left at the end, matching the status code that
        // outcomeOf reads.
        t->response.headers.clear();  // a new response (redirect or interim)
        return n;
    }
    // The split is at the first colon, so colons inside the value survive. The blank line that
    // ends the headers has none and is skipped.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    // Names are stored in lower case because HttpResponse::header compares against a lower-cased
    // name. Repeated headers stay as separate entries in the order they came.
    t->response.headers.emplace_back(base::toLowerAscii(line.substr(0, colon)), std::string(value));
    return n;
}

// The process-wide I/O thread.
class Engine {
public:
    static Engine& instance() {
        static Engine engine;
        return engine;
    }

    // Like the other calls from outside, this queues the work under the lock and wakes the thread
    // after letting go of it: wake locks the same non-recursive mutex. Queueing first means that
    // the turn started by the wake-up finds the work.
    void submit(std::shared_ptr<Transfer> t) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(t));
        }
        wake();
    }
    // An id that has already finished, or finishes before the thread gets to it, is harmless,
    // because finish ignores ids that are not active.
    void cancel(uint64_t id) {
        {
            std::lock_guard lock(mutex_);
            cancels_.push_back(id);
        }
        wake();
    }
    // Pools are closed on the I/O thread, where their connections live.
    void releaseShare(CURLSH* share) {
        {
            std::lock_guard lock(mutex_);
            shares_.push_back(share);
        }
        wake();
    }
    // Reads the system roots on the I/O thread ahead of the first secure connection.
    void prepareRoots() {
        prepareRoots_ = true;
        wake();
    }
    void cancelClient(uint64_t clientId) {
        {
            std::lock_guard lock(mutex_);
            clientCancels_.push_back(clientId);
        }
        wake();
    }

private:
    // Before the thread has its multi handle there is no poll to wake.
    void wake() {
        CURLM* multi = nullptr;
        {
            std::lock_guard lock(mutex_);
            multi = multi_;
        }
        if (multi != nullptr)
            curl_multi_wakeup(multi);
    }

    // libcurl is opened on the I/O thread: the caller (start-up, before the window) does not
    // wait for it. Work handed over meanwhile is found by the thread's first turn.
    Engine() {
        // Started in the constructor's body, not in its initializer list: thread_ is declared
        // before the mutex, the flags and the queues, and the new thread uses them at once.
        thread_ = std::thread([this] {
            // Has to come before any other libcurl call, which is why pools and easy handles are
            // made only on this thread.
            curl_global_init(CURL_GLOBAL_DEFAULT);
            CURLM* multi = curl_multi_init();
            {
                std::lock_guard lock(mutex_);
                multi_ = multi;
            }
            run();
        });
    }
    ~Engine() {
        // The flag is set before the wake-up. If the thread has no multi handle yet, the wake-up
        // does nothing, but run tests the flag before its first turn.
        stopping_ = true;
        wake();
        thread_.join();
        // Transfers ended on the way out may have queued their pools after the last turn. The
        // thread has been joined, so shares_ needs no lock.
        for (CURLSH* share : shares_)
            curl_share_cleanup(share);
        curl_multi_cleanup(multi_);
    }

    // Turns a Transfer into a configured easy handle and hands it to the multi handle; the network
    // work itself happens in curl_multi_perform.
    void start(const std::shared_ptr<Transfer>& t) {
        const HttpRequest& r = t->request;
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // Keeps curl from using signals for time-outs, which would hit the whole process and not
        // just this thread.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Lets run get from a finished easy handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_SHARE, t->client->pool());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeCallback);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, headerCallback);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, r.httpsOnly ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r.httpsOnly ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(r.maxRedirects));
        if (r.connectTimeout.count() > 0)
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(r.connectTimeout.count()));
        // Sets the method word for every request, since a body alone would make curl send POST.
        // HEAD also needs NOBODY, or curl would wait for a body that does not come.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (r.method == "HEAD")
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        if (r.body) {
            // The explicit size lets the body contain zero bytes. curl does not copy the data
            // given to POSTFIELDS, so it must stay unchanged in t->request until finish.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(r.body->size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
        }
        for (const auto& [name, value] : r.headers)
            t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        // An empty Expect header stops curl from adding its own and pausing before a large body to
        // wait for an interim answer.
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        if (r.proxy == "DIRECT" || r.proxy.empty()) {
            // An empty string, unlike leaving the option unset, also keeps curl from picking up a
            // proxy from the environment.
            curl_easy_setopt(e, CURLOPT_PROXY, "");
            // Through a proxy the connection goes to the proxy: only direct ones are asked.
            if (r.allowPeer) {
                curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, prereqCallback);
                curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
            }
        } else {
            const size_t space = r.proxy.find(' ');
            const std::string kind = base::toLowerAscii(r.proxy.substr(0, space));
            const std::string address = space == std::string::npos ? "" : r.proxy.substr(space + 1);
            const std::string scheme = kind == "socks5" ? "socks5h://" : "http://";
            curl_easy_setopt(e, CURLOPT_PROXY, (scheme + address).c_str());
            if (r.proxyUsername)
                curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, r.proxyUsername->c_str());
            if (r.proxyPassword)
                curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, r.proxyPassword->c_str());
        }
        const auto& options = t->client->options;
        for (const auto& entry : options.resolve)
            t->resolveList = curl_slist_append(t->resolveList, entry.c_str());
        if (t->resolveList != nullptr)
            curl_easy_setopt(e, CURLOPT_RESOLVE, t->resolveList);
        // Built now, before the transfer's connect time-out runs (the first one in the process
        // may read the CA bundle, seconds on a loaded machine under sanitizers).
        t->client->trustStore();
        // The client's own store replaces curl's: curl reads no bundle for the connection, and
        // the added roots never reach curl's shared, cached store.
        curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, t.get());
        t->lastActivity = Steady::now();
        // active_ takes ownership before curl gets the handle, so the raw pointers set above stay
        // valid for as long as curl may use them.
        active_[t->id] = t;
        curl_multi_add_handle(multi_, e);
    }

    // The single way a started transfer ends, whether by completion, cancellation, time-out or
    // shutdown. Removing the id from active_ is what makes the finish callback run once: a second
    // call for the same id returns early.
    void finish(uint64_t id, Outcome outcome) {
        auto it = active_.find(id);
        if (it == active_.end())
            return;
        std::shared_ptr<Transfer> t = it->second;
        active_.erase(it);
        // The handle must leave the multi before it is cleaned up, and the lists are freed only
        // afterwards because curl uses them without copying. The local t keeps the Transfer, and
        // with it the client's pool, alive until the handle has let go of both.
        curl_multi_remove_handle(multi_, t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headerList);
        curl_slist_free_all(t->resolveList);
        t->easy = nullptr;
        auto done = std::move(t->finish);
        if (done)
            done(std::move(outcome));
    }

    // Must run before finish, which destroys the easy handle read here, and at most once, since it
    // moves the response out. Any HTTP status counts as success: a 404 comes back as a response,
    // not as an exception.
    Outcome outcomeOf(Transfer& t, CURLcode code) {
        const std::string detail = t.errorBuffer[0] != 0 ? t.errorBuffer : curl_easy_strerror(code);
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            t.response.statusCode = static_cast<int>(status);
            return std::move(t.response);
        }
        // Our own reasons are tested before curl's code. A refused chunk would otherwise appear as
        // a plain write error, and a transfer stopped by checkTimers as a connect time-out.
        if (t.timedOut)
            return clientError(*t.timedOut, *t.timedOut == Type::sendTimeout
                                                ? "Sending the request timed out"
                                                : "Receiving the response timed out");
        if (t.tooLarge)
            return std::make_exception_ptr(BodyTooLargeException(t.request.maxBodyBytes));
        if (t.sinkRefused)
            return std::make_exception_ptr(BodySinkException());
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT:
                // Only the connect phase has a curl time-out; the others are ours.
                return clientError(
                    Type::connectionTimeout, detail,
                    TransportError{TransportError::Kind::timeout, QString::fromStdString(detail)});
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                return clientError(
                    Type::connectionError, "",
                    TransportError{TransportError::Kind::socket,
                                   QString::fromStdString("Failed host lookup: " + detail)});
            case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM < 0x073e00
            // From that libcurl version on, this name has the same value as the case above, and a
            // duplicate case would not compile.
            case CURLE_SSL_CACERT:
#endif
                return clientError(
                    Type::badCertificate, detail,
                    TransportError{TransportError::Kind::tls, QString::fromStdString(detail)});
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
                return clientError(
                    Type::connectionError, "",
                    TransportError{TransportError::Kind::tls, QString::fromStdString(detail)});
            case CURLE_PARTIAL_FILE:
                return std::make_exception_ptr(BodyCutOffException(QString::fromStdString(detail)));
            case CURLE_COULDNT_CONNECT:
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_GOT_NOTHING:
                return clientError(
                    Type::connectionError, "",
                    TransportError{TransportError::Kind::socket, QString::fromStdString(detail)});
            case CURLE_TOO_MANY_REDIRECTS:
            case CURLE_WEIRD_SERVER_REPLY:
            case CURLE_UNSUPPORTED_PROTOCOL:
                return clientError(Type::connectionError, "",
                                   TransportError{TransportError::Kind::httpProtocol,
                                                  QString::fromStdString(detail)});
            default:
                return clientError(Type::unknown, detail);
        }
    }

    // Applies the send and receive time-outs, which limit silence and not total time: with a limit
    // of 30 seconds, a body that brings a chunk every 20 seconds is not cut off however long it
    // takes.
    void checkTimers() {
        const auto now = Steady::now();
        std::vector<uint64_t> expired;
        for (auto& [id, t] : active_) {
            if (!t->connected) {
                curl_off_t connectTime = 0;
                curl_easy_getinfo(t->easy, CURLINFO_CONNECT_TIME_T, &connectTime);
                if (connectTime <= 0)
                    continue;
                curl_off_t appConnect = 0;
                curl_easy_getinfo(t->easy, CURLINFO_APPCONNECT_TIME_T, &appConnect);
                // For https a TCP connection is not enough: the TLS handshake must also be done,
                // so its time counts towards the connect time-out and not the send or receive one.
                if (t->request.url.rfind("https:", 0) == 0 && appConnect <= 0)
                    continue;
                t->connected = true;
                // The idle clock starts afresh here, otherwise a slow connect would use up part of
                // the first send or receive limit.
                t->lastActivity = now;
            }
            curl_off_t uploaded = 0;
            curl_easy_getinfo(t->easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
            if (uploaded != t->lastUploaded) {
                t->lastUploaded = uploaded;
                t->lastActivity = now;
            }
            // With a body of 1000 bytes, 400 uploaded means the send limit applies; at 1000 the
            // receive limit takes over. Without a body only the receive limit is used. A limit of
            // 0 turns the check off.
            const bool sending =
                t->request.body && static_cast<size_t>(uploaded) < t->request.body->size();
            const base::Millis limit = sending ? t->request.sendTimeout : t->request.receiveTimeout;
            if (limit.count() > 0 && now - t->lastActivity > limit) {
                t->timedOut = sending ? Type::sendTimeout : Type::receiveTimeout;
                expired.push_back(id);
            }
        }
        // Ended in a second pass because finish erases from active_, which the loop above is still
        // walking.
        for (uint64_t id : expired)
            finish(id, outcomeOf(*active_.at(id), CURLE_OPERATION_TIMEDOUT));
    }

    // One turn takes over the queued work, starts and cancels transfers, lets curl move data,
    // delivers results, checks time-outs and then sleeps in the poll.
    void run() {
        while (!stopping_) {
            if (prepareRoots_.exchange(false))
                systemTrust();
            std::deque<std::shared_ptr<Transfer>> incoming;
            std::vector<uint64_t> cancels;
            std::vector<uint64_t> clientCancels;
            std::vector<CURLSH*> shares;
            {
                // The queues are only swapped under the lock and worked through after it, so
                // callers do not wait on libcurl, and code reached from here may take mutex_
                // again.
                std::lock_guard lock(mutex_);
                incoming.swap(incoming_);
                cancels.swap(cancels_);
                clientCancels.swap(clientCancels_);
                shares.swap(shares_);
            }
            // A pool is released once its last transfer has ended, so nothing uses it now.
            for (CURLSH* share : shares)
                curl_share_cleanup(share);
            // Starting comes before cancelling: a request submitted and cancelled within the same
            // turn must be in active_ for the cancellation to find it.
            for (auto& t : incoming)
                start(t);
            for (uint64_t id : cancels)
                finish(id, clientError(Type::cancelled, "The request was cancelled"));
            for (uint64_t clientId : clientCancels) {
                // The ids are gathered first because finish removes entries from the map being
                // searched.
                std::vector<uint64_t> ids;
                for (const auto& [id, t] : active_) {
                    if (t->clientId == clientId)
                        ids.push_back(id);
                }
                for (uint64_t id : ids)
                    finish(id, clientError(Type::cancelled, "The client was closed"));
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                // Copied out before finish, since the message is no longer valid once its handle
                // leaves the multi.
                const CURLcode code = msg->data.result;
                if (raw != nullptr)
                    finish(raw->id, outcomeOf(*raw, code));
            }
            checkTimers();
            // Activity on a socket or a wake-up ends the poll early. While transfers are active it
            // lasts 50 ms at most, so that checkTimers notices silence soon after a limit passes;
            // when idle, a turn a second is enough.
            curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 50, nullptr);
        }
        std::vector<uint64_t> ids;
        for (const auto& [id, t] : active_)
            ids.push_back(id);
        for (uint64_t id : ids)
            finish(id, clientError(Type::cancelled, "The client was closed"));
    }

    CURLM* multi_ = nullptr;  // set once by the I/O thread, under mutex_
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> prepareRoots_{false};
    std::mutex mutex_;
    // This queue and the three after it are filled by other threads and guarded by mutex_.
    std::deque<std::shared_ptr<Transfer>> incoming_;
    std::vector<uint64_t> cancels_;
    std::vector<uint64_t> clientCancels_;
    std::vector<CURLSH*> shares_;
    // Touched only by the I/O thread, so it has no lock.
    std::map<uint64_t, std::shared_ptr<Transfer>> active_;
};

void releaseShare(CURLSH* share) {
    Engine::instance().releaseShare(share);
}

// Client and transfer ids come from the same counter, starting at 1, so the 0 that a Transfer
// starts with is not a real id.
std::atomic<uint64_t> nextId{1};

// The caller's side of the engine: it holds no libcurl state of its own. closed_ is a plain bool,
// so send and close have to be called from the same thread.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlClientOptions options)
        : shared_(std::make_shared<ClientShared>(std::move(options))), id_(nextId++) {}
    ~CurlHttpClient() override { close(); }

    base::Task<HttpResponse> send(HttpRequest request, base::CancellationToken cancel) override {
        if (closed_ || cancel.isCancelled())
            std::rethrow_exception(clientError(Type::cancelled, "The request was cancelled"));
        auto transfer = std::make_shared<Transfer>();
        transfer->id = nextId++;
        transfer->clientId = id_;
        transfer->request = std::move(request);
        transfer->client = shared_;
        // The outcome is handed over beside the completer, which copies its value to every
        // awaiter: a large body would be copied once more on the caller's thread.
        auto result = std::make_shared<std::optional<Outcome>>();
        base::Completer<> done;
        base::Executor* executor = &base::Executor::current();
        // Paired with endExternalWork in the finish callback, which comes after the post so that
        // the resumption is already queued by then. The executor is held by raw pointer and must
        // outlive the request.
        executor->beginExternalWork();
        transfer->finish = [executor, done, result](Outcome outcome) {
            executor->post([done, result, outcome = std::move(outcome)]() mutable {
                *result = std::move(outcome);
                done.complete();
            });
            executor->endExternalWork();
        };
        // Read now because the transfer is moved away by the submit. The cancel hook is registered
        // after submitting, so the engine cannot see the cancellation before the request it
        // belongs to.
        const uint64_t transferId = transfer->id;
        Engine::instance().submit(std::move(transfer));
        base::CancellationRegistration registration =
            cancel.onCancel([transferId] { Engine::instance().cancel(transferId); });
        co_await done;
        // The posted task fills the result before completing, so the optional holds a value here.
        // From the await on only locals are used, since the client may be gone by then.
        if (auto* response = std::get_if<HttpResponse>(&**result))
            co_return std::move(*response);
        std::rethrow_exception(std::get<std::exception_ptr>(**result));
    }

    // Returns at once; the I/O thread then ends this client's transfers, and their pending send
    // calls throw the cancelled error. Further calls do nothing, so the destructor may follow an
    // explicit close.
    void close() override {
        if (closed_)
            return;
        closed_ = true;
        Engine::instance().cancelClient(id_);
    }

private:
    std::shared_ptr<const ClientShared> shared_;
    uint64_t id_;
    bool closed_ = false;
};

}  // namespace

// Finds the name in any letter case and returns a copy of the first match only; for a header sent
// several times, such as Set-Cookie, walk the headers list instead.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    const std::string wanted = base::toLowerAscii(name);
    for (const auto& [n, v] : headers) {
        if (n == wanted)
            return v;
    }
    return std::nullopt;
}

void prepareCurlEngine() {
    // The first use of instance() also starts the I/O thread, so this call sets up libcurl as well
    // as the roots, without waiting for either.
    Engine::instance().prepareRoots();
}

std::shared_ptr<HttpClient> makeCurlHttpClient(CurlClientOptions options) {
#ifdef VELQUIN_EMBEDDED_DEFAULT
    // Has to happen before the options are moved into the client, which from then on reads its own
    // const copy.
    applyDeveloperTrust(options);
#endif
    return std::make_shared<CurlHttpClient>(std::move(options));
}

}  // namespace velquin::net
