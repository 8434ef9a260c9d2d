// Remote icons: the byte cache under a mixed load, and pre-caching a group list's icons end to
// end (cache folder, downloads through the client, decoding on the workers).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <random>

#include "app/common/net/fake_http_client.h"
#include "app/view_pieces/icon.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace {

using velquin::IconBytes;
using velquin::IconBytesCache;

// 100,000 reads and stores over 2,000 keys of 4–64 KiB (about 34 of 68 MiB fit).
void BM_IconBytesCacheMixed(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<QString> keys;
    std::vector<IconBytes> values;
    for (int i = 0; i < 2000; ++i) {
        keys.push_back(QStringLiteral("https://cdn.example.com/icon-%1.png").arg(i));
        const int size = 4096 + int(random() % (60 * 1024));
        values.push_back(std::make_shared<const QByteArray>(QByteArray(size, 'x')));
    }
    std::vector<std::pair<bool, int>> ops;
    for (int i = 0; i < 100000; ++i)
        ops.emplace_back(random() % 2 == 0, int(random() % 2000));
    for (auto _ : state) {
        IconBytesCache cache;
        std::size_t hits = 0;
        for (const auto& [read, k] : ops) {
            if (read)
                hits += cache.get(keys[std::size_t(k)]).has_value();
            else
                cache.set(keys[std::size_t(k)], values[std::size_t(k)]);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_IconBytesCacheMixed)->Unit(benchmark::kMillisecond);

QByteArray pngOf(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// 200 new icons (256-pixel PNGs), each fetched, stored in the cache folder and decoded.
void BM_PrecacheIcons(benchmark::State& state) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const std::string body = pngOf(256).toStdString();
    auto client = std::make_shared<velquin::net::FakeHttpClient>(
        [body](velquin::net::HttpRequest) -> base::Task<velquin::net::HttpResponse> {
            velquin::net::HttpResponse r;
            r.statusCode = 200;
            r.body = body;
            co_return r;
        });
    static int round = 0;  // new addresses in every run: held icons are skipped
    for (auto _ : state) {
        state.PauseTiming();
        base::VirtualLoop loop;
        base::ScopedTempDir dir{"velquin-icons-bench"};
        velquin::IconCacheOptions o;
        o.folder = dir.path() / "icons";
        o.client = [client] { return client; };
        velquin::setIconCacheOptions(o);
        std::vector<QString> urls;
        for (int i = 0; i < 200; ++i)
            urls.push_back(
                QStringLiteral("https://cdn.example.com/r%1/icon-%2.png").arg(round).arg(i));
        ++round;
        state.ResumeTiming();
        loop.run(velquin::precacheIcons(std::move(urls)));
        state.PauseTiming();
        velquin::setIconCacheOptions({});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrecacheIcons)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
