// Downloading and decrypting a 20 MB encrypted subscription from the operator double on
// loopback, next to the curl command fetching the same file from the same double.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "app/common/platform_subscription.h"
#include "app/common/request/request.h"
#include "base/virtual_loop.h"
#include "tools/fake-operator/operator.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace {

using namespace velquin;
namespace fs = std::filesystem;

constexpr size_t kPlaintext = 15 << 20;  // base64 makes the envelope about 20 MB

struct Double {
    fs::path dir = fs::temp_directory_path() / ("velquin-bench-" + std::to_string(::getpid()));
    fake::FakeOperator op{fake::OperatorOptions{.dir = dir}};
    net::CurlClientOptions options;
    std::string url;
    size_t bodyBytes = 0;

    Double() {
        options.resolve = op.resolveEntries();
        options.extraRootsPem = op.caPem();
        url = op.origin("api-a") + "/s/" + fake::kFakeSubscriptionToken;
        base::VirtualLoop loop;
        net::HttpRequest r;
        r.method = "POST";
        r.url = op.origin("api-a") + "/__control/subscription";
        r.body = base::dumpCompact(base::Json{{"gzip", false}, {"bytes", kPlaintext}});
        auto http = net::makeCurlHttpClient(options);
        loop.run(http->send(std::move(r)));
        net::HttpRequest probe;
        probe.url = url;
        bodyBytes = loop.run(http->send(std::move(probe))).body.size();
    }
    ~Double() { fs::remove_all(dir); }
};

Double& theDouble() {
    static Double d;
    return d;
}

void BM_DownloadAndDecryptSubscription(benchmark::State& state) {
    Double& d = theDouble();
    base::VirtualLoop loop;
    Request::Options o;
    o.factory = curlClientFactory(d.options);
    o.platformApi = std::make_shared<PlatformApi>(
        net::makeCurlHttpClient(d.options),
        std::make_shared<PlatformConfig>(PlatformConfig::decode(d.op.builtInConfig())));
    Request helper(std::move(o));
    for (auto _ : state) {
        const net::HttpResponse r = loop.run(helper.getFileResponseForUrl(d.url));
        if (r.body.size() < kPlaintext)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bodyBytes));
    state.counters["envelope_MB"] = static_cast<double>(d.bodyBytes) / 1e6;
    helper.close();
}
BENCHMARK(BM_DownloadAndDecryptSubscription)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecryptSubscriptionOnly(benchmark::State& state) {
    const std::string plain(kPlaintext, 'p');
    const std::string sealed = sealSubscription(plain, "tok", "0123456789abcdef");
    for (auto _ : state)
        benchmark::DoNotOptimize(decryptSubscription(sealed, "https://api-a.velquin.test/s/tok"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sealed.size()));
}
BENCHMARK(BM_DecryptSubscriptionOnly)->Unit(benchmark::kMillisecond);

// The curl command fetching the same envelope (no decryption) from the same double.
void BM_CurlCommandSameFile(benchmark::State& state) {
    Double& d = theDouble();
    std::string command = "curl -sf -o /dev/null --cacert '" + (d.dir / "ca.pem").string() + "'";
    for (const auto& entry : d.options.resolve)
        command += " --resolve " + entry;
    command += " '" + d.url + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bodyBytes));
}
BENCHMARK(BM_CurlCommandSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
