// Downloading and decrypting a 21 MB encrypted subscription from the operator double on
// loopback, next to libcurl reusing its connection and the curl command fetching the same
// file from the same double; and the
// peak memory growth of a 200 MB release download and of answers that never end, with the
// double in its own process so that only the client's memory is counted.

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/common/platform_subscription.h"
#include "app/common/platform_update.h"
#include "app/common/request/request.h"
#include "base/virtual_loop.h"
#include "tools/fake-operator/operator.h"
#include "tools/operator-sealing/operator_sealing.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn so
// that the child gets this process's environment.
extern char** environ;

namespace {

using namespace velquin;
namespace fs = std::filesystem;

// 15 MiB are 15,728,640 bytes; base64 turns three bytes into four characters, which makes
// 20,971,520.
constexpr size_t kPlaintext = 15 << 20;  // base64 makes the envelope about 20 MB

// An operator running inside this process, with the client options to reach it. The folder is
// declared before the operator because the operator's options are made from it.
struct Double {
    static fake::OperatorOptions optionsIn(const fs::path& dir) {
        fake::OperatorOptions o;
        o.dir = dir;
        return o;
    }
    fs::path dir = fs::temp_directory_path() / ("velquin-bench-" + std::to_string(::getpid()));
    fake::FakeOperator op{optionsIn(dir)};
    net::CurlClientOptions options;
    std::string url;
    size_t bodyBytes = 0;

    Double() {
        // The entries send the test host names to the local server, and the extra root lets the
        // TLS check accept the certificates it presents.
        options.resolve = op.resolveEntries();
        options.extraRootsPem = op.caPem();
        url = op.origin("api-a") + "/s/" + fake::kFakeSubscriptionToken;
        base::VirtualLoop loop;
        net::HttpRequest r;
        // A control call sets the size of the subscription. It has to be finished before the probe
        // below, which measures what is then served.
        r.method = "POST";
        r.url = op.origin("api-a") + "/__control/subscription";
        r.body = base::dumpCompact(base::Json{{"gzip", false}, {"bytes", kPlaintext}});
        auto http = net::makeCurlHttpClient(options);
        loop.run(http->send(std::move(r)));
        net::HttpRequest probe;
        probe.url = url;
        // One full download gives the real size of the envelope, which the benchmarks compare with
        // and base their rates on, rather than a computed figure.
        bodyBytes = loop.run(http->send(std::move(probe))).body.size();
    }
    ~Double() { fs::remove_all(dir); }
};

// Created at the first call and shared by the benchmarks that download the subscription, so the
// start and the probe happen once and before their timed loops.
Double& theDouble() {
    static Double d;
    return d;
}

// Times the app's full path for a subscription: the request, the download and the decryption,
// ending with the plain body in memory.
void BM_DownloadAndDecryptSubscription(benchmark::State& state) {
    Double& d = theDouble();
    base::VirtualLoop loop;
    Request::Options o;
    o.factory = curlClientFactory(d.options);
    // The platform API gets a client of its own, made from the same options, since it too has to
    // find the double and accept its certificates.
    o.platformApi = std::make_shared<PlatformApi>(
        net::makeCurlHttpClient(d.options),
        std::make_shared<PlatformConfig>(PlatformConfig::decode(d.op.builtInConfig())));
    Request helper(std::move(o));
    for (auto _ : state) {
        const net::HttpResponse r = loop.run(helper.getFileResponseForUrl(d.url));
        if (r.body.size() < kPlaintext)
            state.SkipWithError("short body");
    }
    // Counts the bytes of the envelope and not the smaller plain text, so the rate can be set
    // beside those of the other downloads.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bodyBytes));
    state.counters["envelope_MB"] = static_cast<double>(d.bodyBytes) / 1e6;
    helper.close();
}
BENCHMARK(BM_DownloadAndDecryptSubscription)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same download without the decryption: the app's transport path alone.
void BM_DownloadSubscriptionOnly(benchmark::State& state) {
    Double& d = theDouble();
    base::VirtualLoop loop;
    PlatformApi api(net::makeCurlHttpClient(d.options),
                    std::make_shared<PlatformConfig>(PlatformConfig::decode(d.op.builtInConfig())));
    for (auto _ : state) {
        const PlatformResponse r =
            loop.run(downloadSubscription(api, d.url, std::nullopt, "velquin-bench"));
        // Nothing is decrypted here, so the size has to match the probe's exactly.
        if (r.bytes.size() != d.bodyBytes)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bodyBytes));
    api.close();
}
BENCHMARK(BM_DownloadSubscriptionOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Needs no server: the envelope is sealed once in memory before the loop.
void BM_DecryptSubscriptionOnly(benchmark::State& state) {
    const std::string plain(kPlaintext, 'p');
    // The token is also the last part of the URL used below; decryptSubscription is given no token
    // apart from that URL, so the two have to agree.
    const std::string sealed = sealSubscription(plain, "tok", "0123456789abcdef");
    for (auto _ : state)
        benchmark::DoNotOptimize(decryptSubscription(sealed, "https://api-a.velquin.test/s/tok"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sealed.size()));
}
BENCHMARK(BM_DecryptSubscriptionOnly)->Unit(benchmark::kMillisecond);

// The curl command fetching the same envelope (no decryption) from the same double.
void BM_CurlCommandSameFile(benchmark::State& state) {
    Double& d = theDouble();
    // With -f an HTTP error gives a non-zero exit code, which is what the check in the loop looks
    // at. The body goes to /dev/null, so no disk write is timed.
    std::string command = "curl -sf -o /dev/null --cacert '" + (d.dir / "ca.pem").string() + "'";
    for (const auto& entry : d.options.resolve)
        command += " --resolve " + entry;
    command += " '" + d.url + "'";
    // Each pass starts a shell and a new curl process, so unlike the app's client it pays for the
    // process start and the TLS handshake every time.
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bodyBytes));
}
BENCHMARK(BM_CurlCommandSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer on the app's own terms: libcurl with one easy handle kept across downloads, so that
// like the app it pays the process start and the TLS handshake once, into memory as the app
// keeps the envelope.
void BM_LibcurlReusedHandleSameFile(benchmark::State& state) {
    Double& d = theDouble();
    CURL* handle = curl_easy_init();
    // Appending returns the head of the list, which starts as null. libcurl uses the list during
    // transfers without copying it, so it is freed only after the handle.
    curl_slist* resolve = nullptr;
    for (const auto& entry : d.options.resolve)
        resolve = curl_slist_append(resolve, entry.c_str());
    const std::string ca = (d.dir / "ca.pem").string();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, d.url.c_str());
    curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    // Turns an HTTP status of 400 or above into an error result, so an error page is not taken for
    // the file.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // The plus turns the lambda into a plain function pointer, which a variadic call needs. The
    // function has to return the number of bytes it was given; any other number makes libcurl stop
    // the transfer.
    curl_easy_setopt(
        handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    for (auto _ : state) {
        // The callback appends, so without this the second pass would hold two envelopes and fail
        // the size check. The string's capacity usually stays, so later passes do not grow it
        // again.
        body.clear();
        if (curl_easy_perform(handle) != CURLE_OK || body.size() != d.bodyBytes)
            state.SkipWithError("libcurl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bodyBytes));
    curl_easy_cleanup(handle);
    curl_slist_free_all(resolve);
}
BENCHMARK(BM_LibcurlReusedHandleSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t kReleaseBytes = size_t{200} << 20;

// A "VmRSS"/"VmHWM" figure of /proc/self/status in bytes.
size_t statusBytes(const std::string& field) {
    // The kernel writes such a line as a name, a colon, blanks and a number in kB. The conversion
    // skips the blanks and stops at the unit: 1234 kB gives 1,263,616 bytes. A field that is not
    // found gives 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // The colon is part of the comparison, so a longer name that starts the same does not
        // match.
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

// The double as its own process (the fake-operator program), serving a 200 MB package.
struct ReleaseDouble {
    fs::path dir = fs::temp_directory_path() / ("velquin-bench-rel-" + std::to_string(::getpid()));
    pid_t pid = -1;
    net::CurlClientOptions options;
    std::string apiOrigin;
    std::string builtIn;
    std::string packageUrl;

    ReleaseDouble() {
        // A folder left by an earlier process with the same id would still hold an operator.json,
        // and the wait below would end before the new child is ready.
        fs::remove_all(dir);
        const std::string exe = VELQUIN_FAKE_OPERATOR_EXE;
        const std::string dirText = dir.string();
        // posix_spawn wants pointers to non-const characters and a null at the end. The strings
        // are named locals, so they live until the call returns.
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--dir"),
                        const_cast<char*>(dirText.c_str()), nullptr};
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + exe);
        // The file's appearance is the sign that the child is up. The wait is limited to 500 steps
        // of 20 ms, ten seconds in all.
        for (int i = 0; i < 500 && !fs::exists(dir / "operator.json"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream info(dir / "operator.json");
        std::stringstream text;
        text << info.rdbuf();
        const base::Json j = base::parseJson(text.str());
        for (const auto& entry : j.at("resolve"))
            options.resolve.push_back(entry.get<std::string>());
        std::ifstream ca(dir / "ca.pem");
        std::stringstream pem;
        pem << ca.rdbuf();
        options.extraRootsPem = pem.str();
        std::ifstream config(dir / "builtin.json");
        std::stringstream configText;
        configText << config.rdbuf();
        builtIn = configText.str();
        // The child tells its port in the file, so the addresses can only be put together now.
        const std::string port = std::to_string(j.at("port").get<int>());
        apiOrigin = "https://api-a.velquin.test:" + port;
        packageUrl = "https://www.velquin.test:" + port + "/downloads/velquin-9.9.0.exe";
        base::VirtualLoop loop;
        net::HttpRequest r;
        r.method = "POST";
        r.url = apiOrigin + "/__control/subscription";
        // Sets the size of the package and makes the double offer an update; without that the
        // check for a release would have nothing to find.
        r.body = base::dumpCompact(base::Json{{"package_bytes", kReleaseBytes}, {"update", true}});
        loop.run(net::makeCurlHttpClient(options)->send(std::move(r)));
    }
    ~ReleaseDouble() {
        // The id is still -1 when no child was started, and kill with -1 would signal all the
        // processes it may reach. Waiting for the child reaps it and makes sure that it no longer
        // writes to the folder removed below.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }
};

// One child serves both release benchmarks; it starts at the first use and is stopped when this
// process ends.
ReleaseDouble& theReleaseDouble() {
    static ReleaseDouble d;
    return d;
}

// The process's peak resident memory while a 200 MB release is downloaded and verified,
// over its resident memory before (the kernel's peak is reset first).
void BM_ReleaseDownloadPeakRss(benchmark::State& state) {
    ReleaseDouble& d = theReleaseDouble();
    base::VirtualLoop loop;
    Request::Options o;
    o.factory = curlClientFactory(d.options);
    o.platformApi = std::make_shared<PlatformApi>(
        net::makeCurlHttpClient(d.options),
        std::make_shared<PlatformConfig>(PlatformConfig::decode(d.builtIn)));
    // Lower than the 9.9.0 in the package's name, so the double's release counts as newer.
    o.appVersion = "1.0.0";
    o.buildNumber = "1";
    o.installed = true;
    Request helper(std::move(o));
    // Asked once before the loop; all passes download this same release, so the check is not part
    // of the time.
    const auto release = loop.run(helper.checkForUpdate());
    if (!release) {
        state.SkipWithError("no release");
        return;
    }
    const fs::path folder = d.dir / "updates";
    double growth = 0;
    uint64_t events = 0;
    for (auto _ : state) {
        // On Linux, writing 5 here resets the peak to the current resident size. The stream is a
        // temporary and is closed at the end of the statement, so the reset is done before the
        // next line reads.
        std::ofstream("/proc/self/clear_refs") << "5";
        const size_t before = statusBytes("VmRSS");
        const fs::path path = loop.run(helper.downloadVerifiedRelease(
            {}, folder, release->platformUpdate->filename,
            [&events](uint64_t, uint64_t) { ++events; }, release->platformUpdate,
            release->tagName));
        const size_t peak = statusBytes("VmHWM");
        // Keeps the largest growth of all passes. The comparison is needed because the sizes are
        // unsigned: 90 MB after 80 MB gives 10, while a peak below the start gives 0 and does not
        // wrap around.
        growth = std::max(growth, static_cast<double>(peak > before ? peak - before : 0) / 1e6);
        if (fs::file_size(path) != kReleaseBytes)
            state.SkipWithError("short release");
        // Each pass then begins without the file, and has to fetch all of it again.
        fs::remove(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReleaseBytes));
    state.counters["peak_rss_growth_MB"] = growth;
    // The counter runs over all passes, so it is divided to give the reports for one download.
    state.counters["progress_events"] =
        static_cast<double>(events) / static_cast<double>(state.iterations());
    helper.close();
}
BENCHMARK(BM_ReleaseDownloadPeakRss)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The curl command fetching the same package from the same double.
void BM_CurlCommandSameRelease(benchmark::State& state) {
    ReleaseDouble& d = theReleaseDouble();
    // The same command as for the subscription, with the child's certificate file and the
    // package's address; the body is again thrown away.
    std::string command = "curl -sf -o /dev/null --cacert '" + (d.dir / "ca.pem").string() + "'";
    for (const auto& entry : d.options.resolve)
        command += " --resolve " + entry;
    command += " '" + d.packageUrl + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReleaseBytes));
}
BENCHMARK(BM_CurlCommandSameRelease)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The double in its own process with both API origins sending an answer that never ends.
struct FloodDouble {
    fs::path dir =
        fs::temp_directory_path() / ("velquin-bench-flood-" + std::to_string(::getpid()));
    pid_t pid = -1;
    net::CurlClientOptions options;
    PlatformConfigPtr config;
    std::string subscriptionUrl;

    FloodDouble() {
        fs::remove_all(dir);
        const std::string exe = VELQUIN_FAKE_OPERATOR_EXE;
        const std::string dirText = dir.string();
        char* argv[] = {const_cast<char*>(exe.c_str()),     const_cast<char*>("--dir"),
                        const_cast<char*>(dirText.c_str()), const_cast<char*>("--fail"),
                        const_cast<char*>("api-a=flood"),   const_cast<char*>("--fail"),
                        const_cast<char*>("api-b=flood"),   nullptr};
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + exe);
        for (int i = 0; i < 500 && !fs::exists(dir / "operator.json"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Reads a whole file of the child's folder; used only after the wait above, when the files
        // are there.
        auto read = [this](const char* name) {
            std::ifstream in(dir / name);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        };
        const base::Json j = base::parseJson(read("operator.json"));
        for (const auto& entry : j.at("resolve"))
            options.resolve.push_back(entry.get<std::string>());
        options.extraRootsPem = read("ca.pem");
        config = std::make_shared<PlatformConfig>(PlatformConfig::decode(read("builtin.json")));
        subscriptionUrl = "https://api-a.velquin.test:" + std::to_string(j.at("port").get<int>()) +
                          "/s/" + fake::kFakeSubscriptionToken;
    }
    ~FloodDouble() {
        // As above, only a child that was started is signalled, and it is reaped before its folder
        // goes.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }
};

// The process's peak resident memory over its resident memory before, while an answer that
// never ends is read and refused at its limit: an API call (argument 0, 4 MiB) and an
// operator subscription (argument 1, 32 MiB). Both origins are tried.
void BM_EndlessAnswerPeakRss(benchmark::State& state) {
    // Static, so both arguments use one child, which starts before the first loop.
    static FloodDouble d;
    base::VirtualLoop loop;
    PlatformApi api(net::makeCurlHttpClient(d.options), d.config);
    const bool subscription = state.range(0) == 1;
    double growth = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const size_t before = statusBytes("VmRSS");
        // A refusal is the expected end, and it arrives as an exception. Coming back normally
        // means that the endless answer was accepted, which is reported as an error. Either of the
        // two types counts as a refusal; any other exception passes through.
        try {
            if (subscription)
                loop.run(downloadSubscription(api, d.subscriptionUrl, std::nullopt, "bench"));
            else
                loop.run(api.request("client/config", {}));
            state.SkipWithError("an endless answer was taken");
        } catch (const PlatformApiException&) {
        } catch (const HttpClientException&) {
        }
        // The buffers may be freed by now, but the kernel's peak still includes what they took up.
        const size_t peak = statusBytes("VmHWM");
        growth = std::max(growth, static_cast<double>(peak > before ? peak - before : 0) / 1e6);
    }
    state.counters["peak_rss_growth_MB"] = growth;
    api.close();
}
// Registers two runs, one for each kind of answer, with three passes each.
BENCHMARK(BM_EndlessAnswerPeakRss)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
